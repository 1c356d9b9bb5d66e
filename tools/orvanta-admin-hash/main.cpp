// orvanta-admin-hash PASSWORD
//
// Prints the value for "administration" / "passwordHash" of orvanta.json: the PBKDF2-HMAC-SHA256
// hash of the password with a fresh random 16-byte salt and 120000 iterations. Without an
// argument the password is read from the first line of the standard input (so that it stays out
// of the shell history and the process list).

#include "src/features/settings/domain/admin_password_verifier.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);

    if (arguments.size() > 2 ||
        (arguments.size() == 2 &&
         (arguments[1] == QLatin1String("-h") || arguments[1] == QLatin1String("--help")))) {
        err << "usage: orvanta-admin-hash [PASSWORD]\n"
               "Prints the value of \"administration\" / \"passwordHash\" for the password\n"
               "(read from the first line of the standard input when not given).\n";
        return arguments.size() > 2 ? 2 : 0;
    }

    QString password;
    if (arguments.size() == 2) {
        password = arguments[1];
    } else {
        QTextStream in(stdin);
        password = in.readLine();
    }
    if (password.isEmpty()) {
        err << "orvanta-admin-hash: the password is empty\n";
        return 1;
    }

    out << orvanta::AdminPasswordVerifier::hashPassword(password) << '\n';
    return 0;
}
