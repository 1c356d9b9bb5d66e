// The one way back: Escape, the mouse's back button and Alt+Left do what a page's back control
// or a dialog's cancel button does, in a page, a dialog that refuses a click outside, a layer
// over the window and a text field inside each; a dialog with no way out stays open. When a
// dialog closes, the keyboard goes back where it was, or to the page.
#include "platform/async/wait_for.h"
#include "platform/navigation/back_action.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/card_dialog.h"
#include "testing/widgets/back_inputs.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

constexpr int kCancelResult = 7;
constexpr int kWaitMs = 5000;

// What one row builds: where the input goes, and whether it did what the back control does.
struct Shown {
    QPointer<QWidget> pointed; // the widget under the pointer for the mouse's back button
    std::function<bool()> wentBack;
    std::function<bool()> untouched;
};

} // namespace

class TestBackAction : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    Navigator* m_navigator = nullptr;
    QWidget* m_home = nullptr;

    // A page with a back arrow that pops it and a text field.
    QWidget* pushPage(QLineEdit** field)
    {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        auto* back = new QToolButton(page);
        markAsBackAction(back);
        connect(back, &QToolButton::clicked, m_navigator, [this]() { m_navigator->pop(); });
        layout->addWidget(back);
        *field = new QLineEdit(page);
        layout->addWidget(*field);
        (void)m_navigator->push(page);
        return page;
    }

    static QLineEdit* addField(QWidget* parent)
    {
        auto* field = new QLineEdit(parent);
        if (parent->layout()) {
            parent->layout()->addWidget(field);
        }
        return field;
    }

    Shown build(const QString& target)
    {
        Shown shown;
        if (target.startsWith(QLatin1String("page"))) {
            QLineEdit* field = nullptr;
            QWidget* page = pushPage(&field);
            if (target.endsWith(QLatin1String("text field"))) {
                field->setText(QStringLiteral("Dupont"));
                field->setFocus();
            } else {
                page->setFocus();
            }
            shown.pointed = page;
            shown.wentBack = [this]() {
                return m_navigator->currentPage() == m_home;
            };
            shown.untouched = [this, page]() {
                return m_navigator->currentPage() == page;
            };
            return shown;
        }
        if (target.startsWith(QLatin1String("layer"))) {
            // Over a page that has a way back of its own, which must not be taken.
            QLineEdit* pageField = nullptr;
            QWidget* page = pushPage(&pageField);
            auto* layer = new QWidget(m_window.get());
            layer->setGeometry(m_window->rect());
            new QVBoxLayout(layer);
            auto* close = new QToolButton(layer);
            layer->layout()->addWidget(close);
            markAsBackLayer(layer);
            markAsBackAction(close);
            connect(close, &QToolButton::clicked, layer, &QWidget::deleteLater);
            QLineEdit* field = addField(layer);
            layer->show();
            layer->raise();
            field->setFocus();
            shown.pointed = layer;
            QPointer<QWidget> guard(layer);
            // The page beneath stays where it was.
            shown.wentBack = [this, guard, page]() {
                return !guard && m_navigator->currentPage() == page;
            };
            shown.untouched = [guard]() {
                return guard && guard->isVisible();
            };
            return shown;
        }
        auto* dialog = new CardDialog(m_window.get(), QStringLiteral("Suppression"));
        dialog->setDismissible(false);
        auto finished = std::make_shared<QSignalSpy>(dialog, &QDialog::finished);
        QPointer<CardDialog> guard(dialog);
        if (target.startsWith(QLatin1String("dialog"))) {
            dialog->setCancelButton(dialog->addButton(QStringLiteral("Annuler"), kCancelResult));
            dialog->addButton(QStringLiteral("Supprimer"), QDialog::Accepted);
            if (target.endsWith(QLatin1String("text field"))) {
                addField(dialog->card());
            }
            shown.wentBack = [finished]() {
                return finished->size() == 1 && finished->at(0).at(0).toInt() == kCancelResult;
            };
        } else {
            // A progress dialog: no button, not to be closed by the user.
            dialog->addText(QStringLiteral("Transfert en cours…"));
            shown.wentBack = [] {
                return false;
            };
        }
        shown.untouched = [guard, finished]() {
            return guard && guard->isVisible() && finished->isEmpty();
        };
        dialog->open();
        shown.pointed = dialog->card();
        return shown;
    }

private Q_SLOTS:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_navigator = new Navigator(m_window.get());
        layout->addWidget(m_navigator);
        m_home = new QWidget;
        (void)m_navigator->push(m_home);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void eachInputDoesWhatTheBackControlDoes_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("goesBack");
        const QList<std::pair<const char*, bool>> targets{
            {"page", true},
            {"page, from a text field", true},
            {"dialog that refuses a click outside", true},
            {"dialog that refuses a click outside, from a text field", true},
            {"layer, from a text field", true},
            {"progress dialog", false},
        };
        for (const auto& [target, goesBack] : targets) {
            for (const char* input : {"escape", "mouse back button", "alt+left"}) {
                QTest::newRow(qPrintable(
                    QStringLiteral("%1: %2").arg(QLatin1String(target), QLatin1String(input))))
                    << QString::fromLatin1(target) << QString::fromLatin1(input) << goesBack;
            }
        }
    }

    void eachInputDoesWhatTheBackControlDoes()
    {
        QFETCH(QString, target);
        QFETCH(QString, input);
        QFETCH(bool, goesBack);
        const Shown shown = build(target);
        QTRY_VERIFY(shown.untouched());
        sendBackInput(input, m_window.get(), shown.pointed);
        if (goesBack) {
            QTRY_VERIFY_WITH_TIMEOUT(shown.wentBack(), kWaitMs);
        } else {
            // Nothing to wait for: whatever the input would do, it did within these turns.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(shown.untouched());
            QCOMPARE(m_navigator->depth(), 1);
        }
    }

    // A dialog that closes gives the keyboard back to the widget that had it, or, when that
    // widget went away, was hidden or disabled meanwhile, to the page on top; never to a hidden
    // button of the closed dialog, nor to nothing.
    void theKeyboardGoesBackWhenADialogCloses_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("closedBy");
        for (const char* meanwhile : {"nothing", "hidden", "disabled", "deleted"}) {
            for (const char* closedBy : {"button", "escape"}) {
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, closed by %2")
                                   .arg(QLatin1String(meanwhile), QLatin1String(closedBy))))
                    << QString::fromLatin1(meanwhile) << QString::fromLatin1(closedBy);
            }
        }
    }

    void theKeyboardGoesBackWhenADialogCloses()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, closedBy);
        QLineEdit* field = nullptr;
        QWidget* page = pushPage(&field);
        QTRY_COMPARE(m_navigator->currentPage(), page);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QPointer<QLineEdit> before(field);

        auto* dialog = new CardDialog(m_window.get(), QStringLiteral("Suppression"));
        QPushButton* cancel = dialog->addButton(QStringLiteral("Annuler"), kCancelResult);
        dialog->setCancelButton(cancel);
        dialog->addButton(QStringLiteral("Supprimer"), QDialog::Accepted);
        QPointer<CardDialog> guard(dialog);
        QCoro::Task<int> answer = ScrimDialog::openAndAwait(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QTest::keyClick(dialog, Qt::Key_Tab);
        QTRY_VERIFY(cancel->hasFocus());
        if (meanwhile == QLatin1String("hidden")) {
            field->hide();
        } else if (meanwhile == QLatin1String("disabled")) {
            field->setEnabled(false);
        } else if (meanwhile == QLatin1String("deleted")) {
            delete field;
        }
        if (closedBy == QLatin1String("button")) {
            QTest::keyClick(cancel, Qt::Key_Space);
        } else {
            QTest::keyClick(cancel, Qt::Key_Escape);
        }
        QCOMPARE(orvanta::waitFor(std::move(answer)), kCancelResult);
        QTRY_VERIFY(!guard);

        QWidget* expected = meanwhile == QLatin1String("nothing") ? before.data() : page;
        QCOMPARE(m_window->focusWidget(), expected);
        QVERIFY(QApplication::focusWidget() == expected);
        // From there, Escape goes back one page.
        QTest::keyClick(expected, Qt::Key_Escape);
        QTRY_COMPARE(m_navigator->currentPage(), m_home);
    }

    // A cancel button that is disabled (the deletion running) refuses every way back too.
    void aDisabledCancelButtonKeepsTheDialogOpen()
    {
        auto* dialog = new CardDialog(m_window.get(), QStringLiteral("Suppression"));
        dialog->setDismissible(false);
        QPushButton* cancel = dialog->addButton(QStringLiteral("Annuler"), kCancelResult);
        dialog->setCancelButton(cancel);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->open();
        cancel->setEnabled(false);
        for (const char* input : {"escape", "mouse back button", "alt+left"}) {
            sendBackInput(QString::fromLatin1(input), m_window.get(), dialog->card());
        }
        QCoreApplication::processEvents();
        QVERIFY(dialog->isVisible());
        QVERIFY(finished.isEmpty());
    }
};

QTEST_MAIN(TestBackAction)
#include "tst_back_action.moc"
