/*
 * Opens the sign-out confirmation dialog over a real window, acts on it as a user would, and
 * checks the boolean its task gives back. Each test function or data row runs between init() and
 * cleanup(), which build and delete the window. A test first starts the task, then polls with
 * openDialog() until the dialog is visible, sends mouse or key events, and last waits for the
 * task's answer. The order matters: the dialog must come up while the task is still pending, so
 * the task is kept in a local until the end.
 */
#include "platform/async/wait_for.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/common_dialog_controller.h"
#include "testing/screenshots.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace orvanta;
using orvanta::testing::saveScreenshot;

class TestCommonDialogController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppThemeData::apply(qApp); }

    void init()
    {
        m_window = new QWidget();
        m_window->resize(800, 600);
        m_page = new QWidget(m_window);
        m_page->setGeometry(m_window->rect());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Deleting the window also deletes the page, its Qt child. After the "destroy" row the pointer
    // is null, and deleting null does nothing.
    void cleanup() { delete m_window; }

    void dialogShowsTitleTextAndButtonsInOrder()
    {
        auto task = CommonDialogController::showConfirmationDialog(m_page);
        SignOutConfirmationDialog* dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->geometry(), m_window->rect());

        // Comparing the whole list checks the order, title before question, and also that the card
        // holds no further label.
        QStringList texts;
        for (QLabel* label : dialog->card()->findChildren<QLabel*>()) {
            texts.append(label->text());
        }
        QCOMPARE(texts,
                 QStringList({QStringLiteral("Déconnexion"),
                              QStringLiteral("Êtes-vous sur de vouloir vous déconnecter ?")}));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Annuler"));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Me déconnecter"));
        // A widget's x() is relative to its own parent, so both positions are mapped to the dialog
        // before they are compared.
        QVERIFY(dialog->cancelButton()->mapTo(dialog, QPoint(0, 0)).x() <
                dialog->confirmButton()->mapTo(dialog, QPoint(0, 0)).x());

        saveShot(QStringLiteral("signout_dialog.png"));

        // The dialog follows the window.
        m_window->resize(1000, 700);
        QTRY_COMPARE(dialog->geometry(), m_window->rect());

        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(orvanta::waitFor(std::move(task)), true);
        // The dialog may be removed slightly after the answer is ready, hence the retry instead of
        // a single check.
        QTRY_VERIFY(!m_window->findChild<SignOutConfirmationDialog*>());
    }

    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Me déconnecter") << "confirm" << true;
        QTest::newRow("Annuler") << "cancel" << false;
        QTest::newRow("click outside the card") << "outside" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("the window goes away") << "destroy" << false;
    }

    void answers()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        auto task = CommonDialogController::showConfirmationDialog(m_page);
        SignOutConfirmationDialog* dialog = openDialog();
        QVERIFY(dialog);
        if (how == QLatin1String("confirm")) {
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        } else if (how == QLatin1String("cancel")) {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        } else if (how == QLatin1String("outside")) {
            // A point near the bottom left corner, (10, 590) in the 800x600 window, which has to
            // lie outside the card.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, dialog->height() - 10));
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            // Destroys the dialog along with its window; the pending task must still end, with
            // false. The pointer is cleared so that cleanup() does not delete the window twice.
            delete m_window;
            m_window = nullptr;
        }
        QCOMPARE(orvanta::waitFor(std::move(task)), expected);
    }

    void clickOnTheCardKeepsTheDialog()
    {
        auto task = CommonDialogController::showConfirmationDialog(m_page);
        SignOutConfirmationDialog* dialog = openDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->card(), Qt::LeftButton, {}, QPoint(12, 12));
        // Gives a close triggered by the click time to take effect before the visibility check.
        QTest::qWait(50);
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(orvanta::waitFor(std::move(task)), false);
    }

    void tabStaysInsideTheDialog()
    {
        // Keyboard focus exists only in an active window, so the Tab presses below depend on this.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // A focusable button on the page under the dialog: the place Tab would reach if focus
        // escaped.
        auto* behind = new QPushButton(QStringLiteral("behind"), m_page);
        behind->show();
        auto task = CommonDialogController::showConfirmationDialog(m_page);
        SignOutConfirmationDialog* dialog = openDialog();
        QVERIFY(dialog);
        for (int i = 0; i < 4; ++i) {
            // Each press goes to whichever widget has focus by then, since Tab moves it; the
            // dialog stands in when nothing is focused.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                            Qt::Key_Tab);
            QVERIFY(!behind->hasFocus());
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(orvanta::waitFor(std::move(task)), false);
    }

    void withoutAWindowTheAnswerIsNo()
    {
        // With a null parent there is no window to open a dialog in, and the task ends with false
        // without any input.
        QCOMPARE(orvanta::waitFor(CommonDialogController::showConfirmationDialog(nullptr)), false);
    }

private:
    void saveShot(const QString& name) const { QVERIFY(saveScreenshot(m_window, name)); }

    // Looks every 10 ms for up to 2 seconds, running the event loop in between so that the dialog
    // can appear. Returns null on timeout, which callers must check. The window keeps ownership of
    // the dialog.
    SignOutConfirmationDialog* openDialog()
    {
        QDeadlineTimer deadline(2000);
        while (!deadline.hasExpired()) {
            auto* dialog = m_window->findChild<SignOutConfirmationDialog*>();
            if (dialog && dialog->isVisible()) {
                return dialog;
            }
            QTest::qWait(10);
        }
        return nullptr;
    }

    QWidget* m_window = nullptr;
    QWidget* m_page = nullptr;
};

QTEST_MAIN(TestCommonDialogController)
#include "tst_common_dialog_controller.moc"
