// On a page that scrolls, the wheel changes a value control (combo box, spin box, slider) only
// once the control has the keyboard; otherwise the page scrolls.
#include "platform/widgets/wheel_scrolls_page.h"
#include "testing/widgets/wheel_input.h"

#include <QComboBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

using MakeControl = std::function<QWidget*(QWidget* parent)>;
using ReadValue = std::function<int(QWidget* control)>;

struct ControlKind {
    MakeControl make;
    ReadValue value;
};

ControlKind kindNamed(const QString& name)
{
    if (name == QLatin1String("combo box") || name == QLatin1String("editable combo box")) {
        const bool editable = name.startsWith(QLatin1String("editable"));
        return {[editable](QWidget* parent) -> QWidget* {
                    auto* box = new QComboBox(parent);
                    box->setEditable(editable);
                    box->addItems({QStringLiteral("Stable"), QStringLiteral("Beta"),
                                   QStringLiteral("Nightly")});
                    return box;
                },
                [](QWidget* control) {
                    return static_cast<QComboBox*>(control)->currentIndex();
                }};
    }
    if (name == QLatin1String("spin box")) {
        return {[](QWidget* parent) -> QWidget* {
                    auto* box = new QSpinBox(parent);
                    box->setRange(0, 100);
                    box->setValue(50);
                    return box;
                },
                [](QWidget* control) {
                    return static_cast<QSpinBox*>(control)->value();
                }};
    }
    return {[](QWidget* parent) -> QWidget* {
                auto* slider = new QSlider(Qt::Horizontal, parent);
                slider->setRange(0, 100);
                slider->setValue(50);
                return slider;
            },
            [](QWidget* control) {
                return static_cast<QSlider*>(control)->value();
            }};
}

} // namespace

class TestWheelScrollsPage : public QObject {
    Q_OBJECT

private:
    QPointer<QWidget> m_window;
    QScrollArea* m_page = nullptr;
    QVBoxLayout* m_column = nullptr;

    // A window of 400 x 300 holding a page that scrolls: 600 px of space above the controls and
    // 900 below, so that the page scrolls either way.
    void buildPage()
    {
        m_window = new QWidget();
        m_window->resize(400, 300);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new QScrollArea(m_window);
        m_page->setWidgetResizable(true);
        letWheelScrollPage(m_page);
        auto* content = new QWidget(m_page);
        m_column = new QVBoxLayout(content);
        m_column->addSpacing(600);
        m_page->setWidget(content);
        layout->addWidget(m_page);
    }

    void finishPage()
    {
        m_column->addSpacing(900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    int scrolled() const { return m_page->verticalScrollBar()->value(); }

private Q_SLOTS:
    void cleanup() { delete m_window; }

    void wheelScrollsThePageUntilTheControlHasTheKeyboard_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("addedLater");
        for (const char* kind : {"combo box", "editable combo box", "spin box", "slider"}) {
            QTest::addRow("%s", kind) << QString::fromLatin1(kind) << false;
            QTest::addRow("%s added to the shown page", kind) << QString::fromLatin1(kind) << true;
        }
    }

    void wheelScrollsThePageUntilTheControlHasTheKeyboard()
    {
        QFETCH(QString, kind);
        QFETCH(bool, addedLater);
        const ControlKind control = kindNamed(kind);
        buildPage();
        QWidget* shown = nullptr;
        if (!addedLater) {
            shown = control.make(m_page->widget());
            m_column->addWidget(shown);
        }
        finishPage();
        if (addedLater) {
            shown = control.make(nullptr);
            m_column->insertWidget(1, shown);
        }
        // Laid out below the 600 px of space, then brought into view.
        QTRY_VERIFY(shown->isVisible() && shown->y() >= 600);
        m_page->ensureWidgetVisible(shown, 0, 100);
        QTRY_VERIFY(m_page->viewport()->rect().contains(
            QRect(shown->mapTo(m_page->viewport(), QPoint(0, 0)), shown->size())));
        const int before = control.value(shown);
        const QPoint pointer = shown->mapTo(m_window, shown->rect().center());

        // The wheel over the control, as the page scrolls under the pointer: the page moves, the
        // control's value stays, and the wheel gave it no keyboard.
        const int startOffset = scrolled();
        QVERIFY(startOffset < m_page->verticalScrollBar()->maximum());
        for (int notch = 0; notch < 3; ++notch) {
            wheelAt(m_window, pointer, -1);
        }
        QCOMPARE(control.value(shown), before);
        QVERIFY2(scrolled() > startOffset,
                 qPrintable(QStringLiteral("%1 -> %2").arg(startOffset).arg(scrolled())));
        QVERIFY(!shown->hasFocus());
        QCOMPARE(shown->focusPolicy(), Qt::StrongFocus);
        // Up as well, with the control back under the pointer.
        m_page->ensureWidgetVisible(shown, 0, 100);
        const int upStart = scrolled();
        QVERIFY(upStart > 0);
        wheelOver(shown, 1);
        QCOMPARE(control.value(shown), before);
        QVERIFY(scrolled() < upStart);

        // Once it has the keyboard (Tab), the wheel is the control's: its value moves, the page
        // stays.
        m_page->ensureWidgetVisible(shown, 0, 100);
        shown->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(shown->hasFocus());
        const int focusedOffset = scrolled();
        wheelOver(shown, -1);
        QVERIFY(control.value(shown) != before);
        QCOMPARE(scrolled(), focusedOffset);
    }

    // The page's own scroll bar is not a control the rule holds back.
    void wheelOverThePagesScrollBarScrolls()
    {
        buildPage();
        m_column->addWidget(new QSpinBox(m_page->widget()));
        finishPage();
        QScrollBar* bar = m_page->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        const int before = bar->value();
        wheelOver(bar, -1);
        QVERIFY(bar->value() > before);
    }
};

QTEST_MAIN(TestWheelScrollsPage)
#include "tst_wheel_scrolls_page.moc"
