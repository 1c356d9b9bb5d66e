/*
 * Shows a sheet at the bottom of a window as a child widget covering that window, with a rounded
 * panel over a dark layer. open builds the sheet, lets the caller's builder fill the scroll area,
 * then calls place, which derives the panel's geometry from the window, the content and the
 * current drag offset. An event filter on the window and on the drag handle updates that state and
 * calls place again. The ways to close all end in dismiss, and closing also deletes the sheet, so
 * a pointer returned by open must not be used after that.
 */
#include "src/developer_pages/test_bottom_sheet.h"

#include "platform/widgets/wheel_scrolls_page.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {
constexpr int kCornerRadiusPx = 28;
constexpr int kHandleWidthPx = 32;
constexpr int kHandleHeightPx = 4;

// The grey bar at the top of the panel.
class DragHandle : public QWidget {
public:
    explicit DragHandle(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("TestBottomSheetHandle"));
        setFixedHeight(TestBottomSheet::kHandleAreaHeightPx);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x79, 0x74, 0x7E, 150));
        // Centres the bar: on a handle 640 px wide and 28 px high it starts at x 304, y 12. The
        // radius of 2 is half the bar's height, which makes its ends round.
        const QRectF bar((width() - kHandleWidthPx) / 2.0, (height() - kHandleHeightPx) / 2.0,
                         kHandleWidthPx, kHandleHeightPx);
        painter.drawRoundedRect(bar, 2, 2);
    }
};
} // namespace

TestBottomSheet* TestBottomSheet::open(QWidget* context, const QColor& background,
                                       const ContentBuilder& content)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        return nullptr;
    }
    // The window owns the sheet as its child, so a sheet still open is destroyed along with the
    // window.
    auto* sheet = new TestBottomSheet(window, background);
    // Calling an empty std::function would throw, so without a builder the sheet opens with just
    // its handle.
    if (content) {
        sheet->m_content = content(sheet->m_scroll);
    }
    if (sheet->m_content) {
        // setWidget switches the content's background filling on, so the reset below has to come
        // after it.
        sheet->m_scroll->setWidget(sheet->m_content);
        // The panel's colour shows through; the scroll area would paint the window's.
        sheet->m_content->setAutoFillBackground(false);
    }
    // The content must be in the scroll area by now, because the panel's height is computed from
    // it.
    sheet->place();
    sheet->show();
    sheet->raise();
    // Key events go to the focused widget; without this, Escape would go on to whatever had the
    // focus before.
    sheet->setFocus(Qt::PopupFocusReason);
    return sheet;
}

int TestBottomSheet::maxPanelHeightFor(int windowHeightPx)
{
    // Multiplies before dividing, as 9 / 16 alone is 0 in integers. A window 900 px high gives
    // 506.
    return windowHeightPx * 9 / 16;
}

TestBottomSheet::TestBottomSheet(QWidget* window, const QColor& background)
    : QWidget(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("TestBottomSheet"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("TestBottomSheetPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the panel because a plain QFrame rule would also style the scroll area
    // and other frames inside it. The bottom corners stay square, since they lie on the window's
    // edge.
    m_panel->setStyleSheet(QStringLiteral("QFrame#TestBottomSheetPanel { background: %1; "
                                          "border-top-left-radius: %2px; "
                                          "border-top-right-radius: %2px; }")
                               .arg(background.name())
                               .arg(kCornerRadiusPx));
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* handle = new DragHandle(m_panel);
    // The handle has no mouse handlers of its own; eventFilter does the dragging for it.
    handle->installEventFilter(this);
    layout->addWidget(handle);
    m_scroll = new QScrollArea(m_panel);
    letWheelScrollPage(m_scroll);
    m_scroll->setObjectName(QStringLiteral("TestBottomSheetScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);
    // A child widget does not follow its parent's size by itself, so the sheet watches the window
    // for resizes.
    window->installEventFilter(this);
}

void TestBottomSheet::dismiss()
{
    // With WA_DeleteOnClose, Qt defers the deletion to the event loop, so the event handlers that
    // call this can still return normally.
    close();
}

// Recomputes everything from current state, so it can be called at any time and repeatedly. In a
// window of 800 by 900 with content 200 px high, the panel is 640 wide and 28 + 200 + 8 = 236
// high, at x 80 and y 664.
void TestBottomSheet::place()
{
    if (!m_window) {
        return;
    }
    setGeometry(m_window->rect());
    const int width = std::min(m_window->width(), kMaxWidthPx);
    int contentHeight = 0;
    if (m_content) {
        // Content with wrapped text has a height that depends on the width, so it is asked for the
        // panel's real width.
        contentHeight = m_content->hasHeightForWidth() ? m_content->heightForWidth(width)
                                                       : m_content->sizeHint().height();
        contentHeight = std::max(contentHeight, m_content->minimumHeight());
    }
    const int height =
        std::min(kHandleAreaHeightPx + contentHeight + 8, maxPanelHeightFor(m_window->height()));
    // An upward drag gives a negative offset and is clamped to 0, so the panel never leaves its
    // resting place upwards. Downwards it keeps its height and slides past the window's edge.
    m_panel->setGeometry((m_window->width() - width) / 2,
                         m_window->height() - height + std::max(0, m_dragOffsetPx), width, height);
}

bool TestBottomSheet::eventFilter(QObject* watched, QEvent* event)
{
    // The event is not consumed here: it falls through to the base class, and the window still
    // handles its own resize.
    if (watched == m_window && event->type() == QEvent::Resize) {
        place();
    }
    if (watched != m_window) {
        // The drag handle: the panel follows the pointer down; let go past a third of its height
        // and the sheet closes, else it springs back.
        auto* handle = qobject_cast<QWidget*>(watched);
        if (handle && event->type() == QEvent::MouseButtonPress) {
            // Global coordinates are needed because the handle moves with the panel, which would
            // shift local ones during the drag.
            m_dragStartY = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y();
            m_dragOffsetPx = 0;
            return true;
        }
        // A start of -1 means that no drag is in progress.
        if (handle && event->type() == QEvent::MouseMove && m_dragStartY >= 0) {
            m_dragOffsetPx =
                static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y() - m_dragStartY;
            place();
            return true;
        }
        if (handle && event->type() == QEvent::MouseButtonRelease && m_dragStartY >= 0) {
            // Decided before the offset is cleared below. For a panel 236 px high the limit is 78:
            // a drag of 79 closes, one of 78 springs back.
            const bool closes = m_dragOffsetPx > m_panel->height() / 3;
            m_dragStartY = -1;
            m_dragOffsetPx = 0;
            if (closes) {
                dismiss();
            } else {
                place();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TestBottomSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Black at 138 of 255, roughly 54 percent, so the window's content stays visible underneath.
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
}

void TestBottomSheet::mousePressEvent(QMouseEvent* event)
{
    // Presses that the panel's children ignore propagate up to the sheet as well, so the position
    // is tested before closing.
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        dismiss();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TestBottomSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvanta
