// The main road on a real X server: a forced user id signs in at once, the search page finds the
// practice server through the discovery cache, the home frame shows, and signing out from the
// account menu leaves the login page as the only page.
#include "linux/runner/app_delegate.h"
#include "platform/async/wait_for.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preference_store.h"
#include "src/app/main_app.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "testing/practice_server/fake_practice_server.h"
#include "tests/app/whole_application.h"

#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace orvanta;

namespace {
// Keeps the order of pages(), so a whole stack compares with one list. A null entry becomes
// "(gone)" and still counts, so a page that has vanished cannot make a stack look shorter than it
// is.
QStringList pageNames(Navigator* navigator)
{
    QStringList names;
    for (QWidget* page : navigator->pages()) {
        names.append(page ? page->objectName() : QStringLiteral("(gone)"));
    }
    return names;
}

// Goes through every top-level window, since menus and dialogs can be windows of their own.
// findChildren() leaves out the object it is called on, hence the second test on top itself. Null
// means not visible yet, which lets callers poll.
template <typename T> T* findVisible(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (T* widget : top->findChildren<T*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        if (auto* self = qobject_cast<T*>(top);
            self && top->objectName() == name && top->isVisible()) {
            return self;
        }
    }
    return nullptr;
}
} // namespace

class TestMainRoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void forcedIdToHomeAndBackToLogin()
    {
        QTemporaryDir workingDir;
        QVERIFY(testing::startInFolderWithForcedUser(workingDir.path(),
                                                     QStringLiteral("cabinet-test")));

        testing::FakePracticeServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 32768));

        QWidget window;
        MainApp* root = testing::startWholeApplication(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        Navigator* navigator = root->navigator();
        QList<QStringList> stacks;
        // Copies the stack at each change, so a stack that lasts for a single change can still be
        // checked later.
        connect(navigator, &Navigator::stackChanged, this,
                [&stacks, navigator]() { stacks.append(pageNames(navigator)); });

        // One name in the list means that HomePage must be alone in the stack, not just on top of
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(pageNames(navigator), QStringList{QStringLiteral("HomePage")},
                                  15000);
        QVERIFY(navigatorKeyState() == navigator);
        // The user was announced to the server found through the cache.
        bool announced = false;
        for (const auto& request : server.requests()) {
            announced = announced || request.rawPath == "/api/users/cabinet-test";
        }
        // QVERIFY would only report false, so the requests the server did receive are printed
        // first.
        if (!announced) {
            for (const auto& request : server.requests()) {
                qWarning() << request.method << request.target;
            }
        }
        QVERIFY(announced);

        // Sign out from the account menu and confirm.
        auto* menuButton = findVisible<QToolButton>(QStringLiteral("AccountMenuButton"));
        QVERIFY(menuButton);
        QTest::mouseClick(menuButton, Qt::LeftButton);
        QMenu* menu = nullptr;
        // The assignment sits inside the retried condition: menu holds the popup as soon as one
        // try finds it.
        QTRY_VERIFY((menu = findVisible<QMenu>(QStringLiteral("AccountMenuPopup"))) != nullptr);
        QAction* signOut = nullptr;
        // The action is found by its displayed text, so a change of wording leaves signOut null
        // and stops the test below.
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Se déconnecter")) {
                signOut = action;
            }
        }
        QVERIFY(signOut);
        // Drops the changes made during the start, so that first() is the first change caused by
        // signing out.
        stacks.clear();
        signOut->trigger();
        QPushButton* confirm = nullptr;
        QTRY_VERIFY((confirm = findVisible<QPushButton>(QStringLiteral("DialogConfirmButton"))) !=
                    nullptr);
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTRY_VERIFY(!stacks.isEmpty());
        // Compares the first change, not the latest: a step through HomePage with LoginPage above
        // it would fail here even if LoginPage ended up alone.
        QCOMPARE(stacks.first(), QStringList{QStringLiteral("LoginPage")});
    }
};

int main(int argc, char** argv)
{
    AppDelegate application(argc, argv);
    TestMainRoad test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_main_road_keyring_xvfb.moc"
