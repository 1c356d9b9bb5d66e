/*
 * Builds the scaffold into which each gate page puts its icon, texts and buttons, and styles those
 * buttons. The constructor nests a fixed column in a scrollable canvas under the app bar; an event
 * filter on the scroll viewport then keeps the column's width in step with the room available.
 * Pages fill the frame through the setters and lay out their own buttons in buttonArea(). The
 * static button helpers need no frame instance: createButton stores the icon name on the button,
 * and setButtonStyle reads it back whenever the style changes.
 */
#include "src/features/access_gate/presentation/pages/access_gate_page_frame.h"

#include "platform/widgets/material_icons.h"
#include "platform/widgets/wheel_scrolls_page.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/app_support_more_menu_button.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

constexpr int kButtonIconSizePx = 18;
constexpr int kTitleFontPx = 24;
constexpr int kMessageFontPx = 16;

// Colours of the buttons that the theme's scheme gives no name of its own here.
const QColor kSecondaryContainer = QColor::fromRgba(0xFFFFDDB3);
const QColor kOnSecondaryContainer = QColor::fromRgba(0xFF291800);
const QColor kOnSurfaceVariant = QColor::fromRgba(0xFF44474F);

// Writes a colour in style sheet form with alpha from 0 to 255: kOnSurfaceVariant with alpha 20
// gives "rgba(68, 71, 79, 20)", a tint of about 8 %.
QString rgba(const QColor& color, int alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha);
}

QString buttonStyleSheet(AccessGatePageFrame::ButtonStyle style)
{
    // The radius is half the fixed 40 px height, which makes the button's ends half circles.
    const QString shape =
        QStringLiteral("border: none; border-radius: 20px; min-height: 40px; max-height: 40px;"
                       " font-size: 14px; font-weight: 600;");
    switch (style) {
    case AccessGatePageFrame::ButtonStyle::Filled:
        // The hover rule stands before the pressed and focus rule: both weigh the same, so the
        // later one wins and a focused button keeps its focus colour under the pointer.
        return QStringLiteral("QPushButton { %1 padding: 0px 24px 0px 16px; background: %2;"
                              " color: %3; }"
                              "QPushButton:hover { background: #1F70AB; }"
                              "QPushButton:pressed, QPushButton:focus { background: #2A78B0; }")
            .arg(shape, AppThemeData::primary().name(), AppThemeData::onPrimary().name());
    case AccessGatePageFrame::ButtonStyle::Tonal:
        return QStringLiteral("QPushButton { %1 padding: 0px 24px 0px 16px; background: %2;"
                              " color: %3; }"
                              "QPushButton:hover { background: #F6D4AB; }"
                              "QPushButton:pressed, QPushButton:focus { background: #EFCCA2; }")
            .arg(shape, kSecondaryContainer.name(), kOnSecondaryContainer.name());
    case AccessGatePageFrame::ButtonStyle::Text:
    case AccessGatePageFrame::ButtonStyle::TextMuted: {
        // The two text styles differ only in this colour; the hover and pressed backgrounds are
        // tints of it, at alpha 20 and 31.
        const QColor color = style == AccessGatePageFrame::ButtonStyle::Text
                                 ? AppThemeData::primary()
                                 : kOnSurfaceVariant;
        return QStringLiteral("QPushButton { %1 padding: 0px 12px; background: transparent;"
                              " color: %2; }"
                              "QPushButton:hover { background: %3; }"
                              "QPushButton:pressed, QPushButton:focus { background: %4; }")
            .arg(shape, color.name(), rgba(color, 20), rgba(color, 31));
    }
    }
    // Reached only by a value outside the enumerators; the empty sheet then leaves the button
    // unstyled.
    return {};
}

// Gives the icon's colour, which the style sheet's text colour does not reach. Each case has to
// match the text colour set in buttonStyleSheet, or icon and label drift apart.
QColor buttonForeground(AccessGatePageFrame::ButtonStyle style)
{
    switch (style) {
    case AccessGatePageFrame::ButtonStyle::Filled:
        return AppThemeData::onPrimary();
    case AccessGatePageFrame::ButtonStyle::Tonal:
        return kOnSecondaryContainer;
    case AccessGatePageFrame::ButtonStyle::Text:
        return AppThemeData::primary();
    case AccessGatePageFrame::ButtonStyle::TextMuted:
        return kOnSurfaceVariant;
    }
    return AppThemeData::onSurface();
}

} // namespace

AccessGatePageFrame::AccessGatePageFrame(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AccessGatePageFrame"));
    // A plain child widget paints no background of its own; without this fill the pages beneath
    // would show through.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, AppThemeData::pageBackground());
    setPalette(background);

    // The app bar: transparent, no title, no shadow; the support menu as its only action.
    auto* appBar = new QWidget(this);
    appBar->setObjectName(QStringLiteral("AccessGateAppBar"));
    appBar->setFixedHeight(kAppBarHeightPx);
    auto* appBarLayout = new QHBoxLayout(appBar);
    appBarLayout->setContentsMargins(0, 0, 0, 0);
    appBarLayout->setSpacing(0);
    // The stretch takes all the spare width and pushes the menu button to the far end of the bar.
    appBarLayout->addStretch(1);
    m_supportMenuButton = new AppSupportMoreMenuButton(appBar);
    appBarLayout->addWidget(m_supportMenuButton, 0, Qt::AlignVCenter);

    // The body: centred and scrollable.
    m_scrollArea = new QScrollArea(this);
    letWheelScrollPage(m_scrollArea);
    m_scrollArea->setObjectName(QStringLiteral("AccessGateBody"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // The canvas grows to at least the viewport's size, which gives its stretches the spare height
    // to centre the column. When the content is taller than the viewport, the stretches shrink to
    // nothing and the body scrolls.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->viewport()->setAutoFillBackground(false);

    auto* canvas = new QWidget(m_scrollArea);
    canvas->setObjectName(QStringLiteral("AccessGateCanvas"));
    canvas->setAutoFillBackground(false);
    auto* canvasLayout = new QVBoxLayout(canvas);
    canvasLayout->setContentsMargins(kContentPaddingPx, kContentPaddingPx, kContentPaddingPx,
                                     kContentPaddingPx);
    canvasLayout->setSpacing(0);

    m_column = new QWidget(canvas);
    QWidget* column = m_column;
    column->setObjectName(QStringLiteral("AccessGateColumn"));
    // The width comes only from updateColumnWidth, and the height never grows past the size hint,
    // so spare height goes to the stretches above and below.
    column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);

    m_iconLabel = new QLabel(column);
    m_iconLabel->setObjectName(QStringLiteral("AccessGateIcon"));
    m_iconLabel->setFixedSize(kIconSizePx, kIconSizePx);
    m_iconLabel->setAlignment(Qt::AlignCenter);

    m_titleLabel = new QLabel(column);
    m_titleLabel->setObjectName(QStringLiteral("AccessGateTitle"));
    m_titleLabel->setAlignment(Qt::AlignHCenter);
    m_titleLabel->setWordWrap(true);
    // The text comes from the outcome and is shown literally; the label's default format would
    // render anything that looks like HTML.
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = m_titleLabel->font();
    titleFont.setPixelSize(kTitleFontPx);
    titleFont.setWeight(QFont::DemiBold);
    m_titleLabel->setFont(titleFont);
    QPalette titlePalette = m_titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, AppThemeData::onSurface());
    m_titleLabel->setPalette(titlePalette);

    m_messageLabel = new QLabel(column);
    m_messageLabel->setObjectName(QStringLiteral("AccessGateMessage"));
    m_messageLabel->setAlignment(Qt::AlignHCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setTextFormat(Qt::PlainText);
    QFont messageFont = m_messageLabel->font();
    messageFont.setPixelSize(kMessageFontPx);
    m_messageLabel->setFont(messageFont);
    // The message takes the title's palette, so both have the same text colour.
    m_messageLabel->setPalette(titlePalette);

    // Left without a layout on purpose: each page installs its own, and a widget can hold only
    // one.
    m_buttonArea = new QWidget(column);
    m_buttonArea->setObjectName(QStringLiteral("AccessGateButtons"));

    columnLayout->addWidget(m_iconLabel, 0, Qt::AlignHCenter);
    columnLayout->addSpacing(16);
    columnLayout->addWidget(m_titleLabel);
    columnLayout->addSpacing(12);
    columnLayout->addWidget(m_messageLabel);
    columnLayout->addSpacing(24);
    columnLayout->addWidget(m_buttonArea);

    canvasLayout->addStretch(1);
    canvasLayout->addWidget(column, 0, Qt::AlignHCenter);
    canvasLayout->addStretch(1);
    // Qt wants the canvas to have its layout before the scroll area takes it, otherwise it may not
    // become visible.
    m_scrollArea->setWidget(canvas);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    layout->addWidget(m_scrollArea, 1);

    // Installed once m_column exists, because the filter leads to updateColumnWidth, which uses
    // it. The direct call below sets a width before any resize arrives.
    m_scrollArea->viewport()->installEventFilter(this);
    updateColumnWidth();
}

// Watches the viewport rather than the frame, since a vertical scroll bar that comes or goes can
// change the viewport's width while the frame keeps its size. The event is passed on, so the
// scroll area still handles it.
bool AccessGatePageFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize) {
        updateColumnWidth();
    }
    return QWidget::eventFilter(watched, event);
}

void AccessGatePageFrame::updateColumnWidth()
{
    // The padding counts on both sides: a viewport of 800 px leaves 752, held at 420; one of 360
    // px gives 312; one of 40 px gives -8, raised to 0.
    const int available = m_scrollArea->viewport()->width() - 2 * kContentPaddingPx;
    m_column->setFixedWidth(std::clamp(available, 0, kMaxContentWidthPx));
}

void AccessGatePageFrame::setIcon(const QString& iconName, const QColor& color)
{
    // The pixmap is made for the label's pixel ratio at the time of this call; a later change of
    // ratio needs another call.
    m_iconLabel->setPixmap(
        MaterialIcons::pixmap(iconName, kIconSizePx, color, m_iconLabel->devicePixelRatioF()));
}

void AccessGatePageFrame::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
}

void AccessGatePageFrame::setMessage(const QString& message)
{
    m_messageLabel->setText(message);
}

QPushButton* AccessGatePageFrame::createButton(QWidget* parent, const QString& text,
                                               ButtonStyle style, const QString& iconName)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    // Keeps Enter elsewhere in a dialog from pressing this button.
    button->setAutoDefault(false);
    button->setDefault(false);
    // Has to be set before setButtonStyle, which finds the icon name here.
    button->setProperty("accessGateIcon", iconName);
    setButtonStyle(button, style);
    return button;
}

// May be called again on the same button: the sheet is replaced and a named icon is drawn again in
// the new style's colour. Without a name the button's icon is left alone.
void AccessGatePageFrame::setButtonStyle(QPushButton* button, ButtonStyle style)
{
    button->setStyleSheet(buttonStyleSheet(style));
    const QString iconName = button->property("accessGateIcon").toString();
    if (!iconName.isEmpty()) {
        button->setIcon(MaterialIcons::icon(iconName, kButtonIconSizePx, buttonForeground(style)));
        button->setIconSize(QSize(kButtonIconSizePx, kButtonIconSizePx));
    }
}

} // namespace orvanta
