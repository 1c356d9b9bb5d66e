// The camera gateway's log export on a real X server, in the whole application on a desktop
// where no log viewer can be found: the desktop's "xdg-open" runs and fails as it does there
// ("x-terminal-emulator: not found"). After "Tous les fichiers de log", the next key and the
// next click go where the user aims them: Escape closes the camera dialog, and a click on the
// account button opens its menu.
#include "linux/runner/app_delegate.h"
#include "platform/navigation/navigator.h"
#include "src/features/connectivity/presentation/widgets/connectivity_action_views.h"
#include "src/features/connectivity/presentation/widgets/connectivity_dialogs.h"
#include "src/features/connectivity/presentation/widgets/connectivity_status_icons.h"
#include "src/features/home/presentation/widgets/account_menu.h"
#include "testing/gateway/fake_gateway.h"
#include "testing/practice_server/fake_practice_server.h"
#include "testing/screenshots.h"
#include "tests/app/whole_application.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace orvanta;

namespace {
constexpr int kStartWaitMs = 15000;

// The desktop's opener, and the tools it uses to look for a viewer: nothing it could open a file
// with, no terminal, no browser. Those of the second list that a machine lacks only make it fail
// a step sooner.
const QStringList kOpenerPrograms{QStringLiteral("xdg-open"), QStringLiteral("xdg-mime")};
const QStringList kOpenerTools{
    QStringLiteral("awk"),      QStringLiteral("basename"), QStringLiteral("cat"),
    QStringLiteral("cut"),      QStringLiteral("dirname"),  QStringLiteral("egrep"),
    QStringLiteral("file"),     QStringLiteral("grep"),     QStringLiteral("head"),
    QStringLiteral("readlink"), QStringLiteral("sed"),      QStringLiteral("tr"),
    QStringLiteral("uname"),    QStringLiteral("which")};

// What the desktop reads to choose an opener, and what it would find elsewhere.
const QList<QByteArray> kDesktopVariables{"PATH",
                                          "XDG_DATA_DIRS",
                                          "XDG_CONFIG_DIRS",
                                          "XDG_CURRENT_DESKTOP",
                                          "DESKTOP_SESSION",
                                          "KDE_FULL_SESSION",
                                          "GNOME_DESKTOP_SESSION_ID",
                                          "MATE_DESKTOP_SESSION_ID",
                                          "LXQT_SESSION_CONFIG",
                                          "DESKTOP",
                                          "BROWSER",
                                          "TERMINAL"};

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// This process's desktop, from now on, one without a log viewer: text files go to a viewer that
// runs in a terminal, and no terminal is there. False when it cannot be made.
bool useDesktopWithoutLogViewer(const QDir& folder)
{
    const QString bin = folder.filePath(QStringLiteral("bin"));
    const QString applications = folder.filePath(QStringLiteral("share/applications"));
    if (!QDir().mkpath(bin) || !QDir().mkpath(applications) ||
        !QDir().mkpath(folder.filePath(QStringLiteral("etc")))) {
        return false;
    }
    for (const QString& tool : kOpenerPrograms + kOpenerTools) {
        const QString found = QStandardPaths::findExecutable(tool);
        if (found.isEmpty() && kOpenerTools.contains(tool)) {
            continue;
        }
        if (found.isEmpty() || !QFile::link(found, QDir(bin).filePath(tool))) {
            qWarning("no %s for the test desktop", qPrintable(tool));
            return false;
        }
    }
    const bool written =
        writeFile(QDir(applications).filePath(QStringLiteral("terminal-log-viewer.desktop")),
                  "[Desktop Entry]\nType=Application\nName=Log viewer\n"
                  "Exec=terminal-log-viewer %f\nTerminal=true\nMimeType=text/plain;\n") &&
        writeFile(QDir(applications).filePath(QStringLiteral("mimeapps.list")),
                  "[Default Applications]\ntext/plain=terminal-log-viewer.desktop\n");
    if (!written) {
        return false;
    }
    for (const QByteArray& name : kDesktopVariables) {
        qunsetenv(name.constData());
    }
    qputenv("PATH", QFile::encodeName(bin));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(folder.filePath(QStringLiteral("share"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(folder.filePath(QStringLiteral("etc"))));
    return true;
}

// A click where the widget is, as the window system gives it: to whatever is there.
void clickOnScreen(QWidget& window, QWidget* target)
{
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      target->mapTo(&window, target->rect().center()));
}

// How many of the desktop's openers started from the folder still run.
int runningOpeners(const QString& binFolder)
{
    int running = 0;
    for (const QString& process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile commandLine(QStringLiteral("/proc/") + process + QStringLiteral("/cmdline"));
        if (commandLine.open(QIODevice::ReadOnly) &&
            commandLine.readAll().contains(QFile::encodeName(binFolder))) {
            ++running;
        }
    }
    return running;
}

QString describe(const QWidget* widget)
{
    if (!widget) {
        return QStringLiteral("nothing");
    }
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
           widget->objectName();
}
} // namespace

class TestGatewayLogExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gatewayLogsLeaveTheNextInputToWhatItIsAimedAt()
    {
        QTemporaryDir workingDir;
        QVERIFY(workingDir.isValid());
        QVERIFY(testing::startInFolderWithLocalGateway(workingDir.path(),
                                                       QStringLiteral("cabinet-test")));

        QMap<QByteArray, std::optional<QByteArray>> desktopBefore;
        for (const QByteArray& name : kDesktopVariables) {
            desktopBefore.insert(name, qEnvironmentVariableIsSet(name.constData())
                                           ? std::optional(qgetenv(name.constData()))
                                           : std::nullopt);
        }
        const auto restoreDesktop = qScopeGuard([&desktopBefore]() {
            for (auto it = desktopBefore.cbegin(); it != desktopBefore.cend(); ++it) {
                if (it.value()) {
                    qputenv(it.key().constData(), *it.value());
                } else {
                    qunsetenv(it.key().constData());
                }
            }
        });
        const QDir desktop(workingDir.filePath(QStringLiteral("desktop")));
        QVERIFY(useDesktopWithoutLogViewer(desktop));
        // The openers run detached: they end before their folder goes.
        const auto waitForOpeners = qScopeGuard([&desktop]() {
            if (!QTest::qWaitFor([&desktop]() { return runningOpeners(desktop.path()) == 0; },
                                 kStartWaitMs)) {
                qWarning("the desktop's openers still run");
            }
        });
        // Here xdg-open fails as on a desktop without a log viewer, and opens nothing.
        const QString sample = workingDir.filePath(QStringLiteral("sample.log"));
        QVERIFY(writeFile(sample, "sample\n"));
        QProcess opener;
        opener.setStandardInputFile(QProcess::nullDevice());
        opener.start(QStringLiteral("xdg-open"), {sample});
        QVERIFY(opener.waitForFinished(kStartWaitMs));
        const QByteArray openerSaid = opener.readAllStandardError();
        QVERIFY2(opener.exitStatus() == QProcess::NormalExit && opener.exitCode() != 0,
                 openerSaid.constData());

        testing::FakePracticeServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 32768));
        testing::FakeGateway gateway;
        QVERIFY(gateway.listen());
        const QDateTime day(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);
        gateway.addLogFile({QStringLiteral("gateway-1.log"), QStringLiteral("un"), day});
        gateway.addLogFile(
            {QStringLiteral("gateway-2.log"), QStringLiteral("deux"), day.addDays(1)});

        QWidget window;
        Navigator* navigator = nullptr;
        testing::startWholeApplicationOnHomePage(window, kStartWaitMs, &navigator);
        QVERIFY(navigator);
        // The window the user works in.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* icons = window.findChild<ConnectivityStatusIcons*>();
        QVERIFY(icons);
        auto* account = window.findChild<AccountMenu*>();
        QVERIFY(account);

        clickOnScreen(window, icons->icon(ConnectivityStatusIcons::Gateway));
        QPointer<ConnectivityGatewayDialogWidget> dialog;
        QTRY_VERIFY((dialog = window.findChild<ConnectivityGatewayDialogWidget*>()) &&
                    dialog->isVisible());
        auto* logs = dialog->findChild<ConnectivityGatewayLogsWidget*>();
        QVERIFY(logs);
        QSignalSpy allFinished(logs, &ConnectivityGatewayLogsWidget::allFinished);
        clickOnScreen(window, logs->allButton());
        QTRY_COMPARE_WITH_TIMEOUT(allFinished.size(), 1, kStartWaitMs);
        QVERIFY2(logs->savedText() && logs->savedText()->startsWith(QStringLiteral("2 fichiers")),
                 qPrintable(logs->savedText().value_or(QStringLiteral("(none)"))));
        QVERIFY(testing::saveScreenshot(&window, QStringLiteral("gateway_logs_exported.png")));

        // Escape, as a user presses it to close the dialog, then a click on the account button.
        const QString focused = describe(window.focusWidget());
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        const bool closedByEscape =
            QTest::qWaitFor([&dialog]() { return !dialog || !dialog->isVisible(); });
        clickOnScreen(window, account->button());
        QTRY_VERIFY2(
            account->menu() && account->menu()->isVisible(),
            qPrintable(QStringLiteral("no menu; the dialog was ") +
                       (closedByEscape ? QStringLiteral("closed") : QStringLiteral("still open")) +
                       QStringLiteral(" and Escape went to ") + focused));
        QVERIFY2(closedByEscape, qPrintable(QStringLiteral("Escape went to ") + focused));
        QVERIFY(testing::saveScreenshot(account->menu(),
                                        QStringLiteral("account_menu_after_logs.png")));
        account->menu()->close();
    }
};

int main(int argc, char** argv)
{
    AppDelegate application(argc, argv);
    TestGatewayLogExport test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_gateway_log_export_keyring_xvfb.moc"
