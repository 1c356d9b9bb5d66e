/*
 * Paints the tile of a failed picture and, on a left click, opens a dialog with the failure's
 * text. The constructor turns the exception into text once and keeps only that text, which the
 * dialog shows later. The tile is drawn by hand in paintEvent(), while the dialog is built anew on
 * each showDetails() call and waited for in a detached coroutine, so the click handler returns at
 * once.
 */
#include "src/features/media/presentation/widgets/media_image_error_widget.h"

#include "platform/async/fire_and_forget.h"
#include "platform/widgets/card_dialog.h"
#include "platform/widgets/content_scroll_area.h"
#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {
const QColor kRed50 = QColor::fromRgb(0xFF, 0xEB, 0xEE);
const QColor kRed900 = QColor::fromRgb(0xB7, 0x1C, 0x1C);
constexpr int kIconPx = 28;
constexpr int kDetailsWidthPx = 480;
constexpr int kDetailsHeightPx = 220;
} // namespace

// A null exception gives an empty text: the tile looks the same and the dialog opens with an empty
// body.
MediaImageErrorWidget::MediaImageErrorWidget(std::exception_ptr failure, QWidget* parent)
    : QWidget(parent)
    , m_failureText(failure ? describeException(failure) : QString())
{
    setObjectName(QStringLiteral("MediaImageErrorWidget"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(kDetailsTitle);
}

void MediaImageErrorWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), kRed50);
    const QPixmap icon = MaterialIcons::pixmap(QStringLiteral("broken_image"), kIconPx, kRed900,
                                               devicePixelRatioF());
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    const int textHeight = QFontMetrics(font).height();
    // Icon, 4 px gap and text are centred as one block: at a height of 120 with a text height of
    // 15, top is (120 - 28 - 4 - 15) / 2 = 36, the icon covers 36 to 64 and the text starts at 68.
    const int top = (height() - kIconPx - 4 - textHeight) / 2;
    painter.drawPixmap(QPoint((width() - kIconPx) / 2, top), icon);
    painter.setFont(font);
    painter.setPen(kRed900);
    painter.drawText(QRect(0, top + kIconPx + 4, width(), textHeight), Qt::AlignCenter,
                     QStringLiteral("Erreur"));
}

void MediaImageErrorWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the tile, after dragging off it, does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        showDetails();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MediaImageErrorWidget::showDetails()
{
    auto* dialog = new CardDialog(this, kDetailsTitle);
    dialog->setObjectName(QStringLiteral("MediaImageErrorDetailsDialog"));
    auto* icon = new QLabel(dialog->card());
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("error"), 24, AppThemeData::error(),
                                          devicePixelRatioF()));
    dialog->setTitleIcon(icon);
    // Shorter in a small window, so that "Fermer" stays below the text; the text scrolls.
    auto* scroll = new ContentScrollArea(dialog->card());
    scroll->setObjectName(QStringLiteral("ErrorDetailsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(kDetailsWidthPx);
    scroll->setWantedHeight(kDetailsHeightPx);
    auto* text = new QLabel(m_failureText, scroll);
    text->setObjectName(QStringLiteral("ErrorDetailsText"));
    // The failure's text may quote a server's answer: shown as it is.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    scroll->setWidget(text);
    dialog->contentLayout()->addWidget(scroll);
    dialog->setDefaultButton(dialog->addButton(QStringLiteral("Fermer"), QDialog::Accepted));
    // The dialog is a parameter, not a capture: the lambda object is gone at the end of this
    // statement, while parameters are copied into the coroutine frame and last across the wait.
    fireAndForget([](CardDialog* shown) -> QCoro::Task<> {
        co_await shown->showAndWait();
    }(dialog));
}

} // namespace orvanta
