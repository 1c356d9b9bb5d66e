/*
 * Puts a file, a folder or an unreadable file at the user settings path, reloads AppConfig and
 * checks which source it settled on and what it says about the fault. The configuration is reached
 * through static calls and outlives a test, so the content has to be in place before reload(), and
 * current() is read after it. init() starts from an empty place with its parent folder made, and
 * cleanup() removes what the test left and reloads again, so the next test does not inherit it.
 */
#include "platform/storage/app_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

using namespace orvanta;

class TestAppConfig : public QObject {
    Q_OBJECT

private:
    static void removeUserFile()
    {
        const QString path = AppConfig::userFilePath();
        // The unreadable row leaves the file without read permission, so the owner gets it back
        // first. On a missing path this call and the removals just return false, which is ignored.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(path);
        // QFile::remove() does not delete a folder, so the one made by the folder row goes here.
        QDir().rmdir(path);
    }

private Q_SLOTS:
    void init()
    {
        removeUserFile();
        // Makes the parent alone: the last part of the path stays free for a file or a folder.
        QDir().mkpath(QFileInfo(AppConfig::userFilePath()).absolutePath());
    }
    void cleanup()
    {
        removeUserFile();
        AppConfig::reload();
    }

    void aGoodFileIsUsedWholeAndSaysNothing()
    {
        QFile file(AppConfig::userFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"gateway\": {\"address\": \"10.0.0.9\"}}");
        // Closing flushes the buffered bytes, so reload() reads the complete text.
        file.close();
        AppConfig::reload();
        QCOMPARE(AppConfig::current().source(), AppConfig::userFilePath());
        QCOMPARE(AppConfig::current().string("gateway", "address"), QStringLiteral("10.0.0.9"));
        QVERIFY(AppConfig::current().problem().isEmpty());
    }

    void aBrokenFileIsNamedWithItsFaultInFrench_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("shape"); // file, folder, unreadable
        QTest::addColumn<QString>("reason");
        // The text stops inside a key, and its reason differs from that of the syntax row, where
        // the text is complete but k lacks quotes.
        QTest::newRow("truncated")
            << QByteArray("{\"cloud\": {\"apiKey\": \"k\", \"projec") << "file"
            << "il s'arrête avant la fin (fichier tronqué ?)";
        QTest::newRow("syntax") << QByteArray("{\"cloud\": {\"apiKey\": k}}") << "file"
                                << "erreur de syntaxe JSON";
        QTest::newRow("not an object") << QByteArray("[\"cloud\"]") << "file"
                                       << "il doit contenir un objet JSON";
        QTest::newRow("section of the wrong type")
            << QByteArray("{\"gateway\": \"10.0.0.9\"}") << "file"
            << "« gateway » devrait être un objet";
        QTest::newRow("value of the wrong type")
            << QByteArray("{\"cloud\": {\"apiKey\": 42}}") << "file"
            << "« cloud.apiKey » devrait être un texte";
        // The content is empty because the folder branch never writes it.
        QTest::newRow("a folder") << QByteArray() << "folder"
                                  << "c'est un dossier, pas un fichier";
        // The content is a valid JSON object, which leaves the permissions as the one fault.
        QTest::newRow("unreadable") << QByteArray("{}") << "unreadable"
                                    << "vous n'avez pas le droit de le lire";
    }

    void aBrokenFileIsNamedWithItsFaultInFrench()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, shape);
        QFETCH(QString, reason);
        const QString path = AppConfig::userFilePath();
        if (shape == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
        }
        if (shape == QLatin1String("unreadable")) {
            // Permission bits do not stop root from reading, so the fault could not be produced.
            if (::geteuid() == 0) {
                QSKIP("root reads every file");
            }
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        AppConfig::reload();
        const AppConfig& config = AppConfig::current();
        // The shipped settings stand in its place, and the fault is said.
        QCOMPARE(config.source(), QStringLiteral(":/config/orvanta.json"));
        // The message is checked in three parts: an opening that names the path, the reason of the
        // row, and a fixed ending.
        QVERIFY2(config.problem().startsWith(
                     QStringLiteral("Le fichier de configuration « %1 » n'est pas utilisable : ")
                         .arg(path)),
                 qPrintable(config.problem()));
        QVERIFY2(config.problem().contains(reason), qPrintable(config.problem()));
        QVERIFY(config.problem().endsWith(
            QStringLiteral("Les réglages par défaut sont utilisés à sa place.")));
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
