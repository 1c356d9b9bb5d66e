/*
 * Builds a toast from its options as a row of picture or sign, texts, optional action and close
 * button, and runs it from fade-in to deletion. The parent shows the toast and calls start, which
 * arms the duration timer. The timeout and the close button lead to close, which fades the toast
 * out, or hands over to closeAtOnce when there is nothing to fade. Either way m_closing is set and
 * dismissed is emitted once, and from then on presses on the action or the content have no effect.
 * The card and its shadow are kept in a pixmap that paintEvent reuses.
 */
#include "platform/widgets/toast_widget.h"

#include "platform/widgets/toast_icons.h"
#include "platform/widgets/toast_thumbnail.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvanta {

namespace {
const QColor kErrorRed = QColor::fromRgb(0xD3, 0x2F, 0x2F);
const QColor kPrimary = QColor::fromRgb(0x15, 0x65, 0xA0);
const QColor kOnSurface = QColor::fromRgb(0x1B, 0x1B, 0x1F);
const QColor kFlatBorder = QColor::fromRgb(0xE3, 0xE4, 0xE8);
constexpr int kSignPx = 24;
constexpr int kCloseIconPx = 18;
// Used for the fade-in and the fade-out alike.
constexpr int kFadeMs = 150;
constexpr int kTitlePx = 16;       // large body style
constexpr int kDescriptionPx = 12; // small body style

// One switch for all toasts. It is read at start and again at close, so a change also affects how
// toasts already shown will leave.
bool& animationsEnabled()
{
    static bool enabled = true;
    return enabled;
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Gives a colour in style sheet form: white at alpha 0.12 becomes "rgba(255, 255, 255, 0.12)".
// QString::number ignores the user's locale, so the decimal separator stays a point.
QString cssColor(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 2));
}

QLabel* textLabel(const QString& text, int pixelSize, int weight, const QColor& color,
                  const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Server messages end up here: never read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }").arg(cssColor(color)));
    return label;
}
} // namespace

QColor ToastWidget::cardColor(ToastType type)
{
    return type == ToastType::Error ? kErrorRed : QColor(Qt::white);
}

QColor ToastWidget::textColor(ToastType type)
{
    return type == ToastType::Error ? QColor(Qt::white) : kOnSurface;
}

QColor ToastWidget::accentColor(ToastType type)
{
    return type == ToastType::Error ? kErrorRed : kPrimary;
}

void ToastWidget::setAnimationsEnabled(bool enabled)
{
    animationsEnabled() = enabled;
}

// The options are moved into m_options before the body runs, so the body must read m_options and
// not the parameter.
ToastWidget::ToastWidget(ToastOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("toast"));
    setAttribute(Qt::WA_TranslucentBackground);
    const ToastType type = m_options.type;
    const bool error = type == ToastType::Error;
    const QColor text = textColor(type);
    const qreal ratio = devicePixelRatioF();

    auto* row = new QHBoxLayout(this);
    // The widget is larger than the visible card by the shadow margin, so that margin is added on
    // each side. Measured from the card itself, the content starts 14 px from the left edge and
    // ends 6 px from the right one.
    row->setContentsMargins(kShadowMarginPx + 14, kShadowMarginPx + 12, kShadowMarginPx + 6,
                            kShadowMarginPx + 12);
    row->setSpacing(12);

    // A ready pixmap wins over encoded bytes, and both win over the loading state. A pixmap that
    // is present but null still takes this branch and shows the broken-picture sign.
    const bool hasThumbnail = m_options.thumbnail.has_value() ||
                              !m_options.thumbnailData.isEmpty() || m_options.thumbnailLoading;
    if (hasThumbnail) {
        m_thumbnail = new ToastThumbnail(this);
        if (m_options.thumbnail) {
            m_thumbnail->setPixmap(*m_options.thumbnail);
        } else if (!m_options.thumbnailData.isEmpty()) {
            m_thumbnail->setImageData(m_options.thumbnailData);
        } else {
            m_thumbnail->setLoading();
        }
        row->addWidget(m_thumbnail, 0, Qt::AlignVCenter);
    } else {
        m_iconLabel = new QLabel(this);
        m_iconLabel->setObjectName(QStringLiteral("toastIcon"));
        m_iconLabel->setFixedSize(kSignPx, kSignPx);
        QPixmap sign;
        // An icon given by the caller replaces the built-in sign. On the red error card the disc
        // is white with a red mark; on the white card it is blue with a white mark.
        if (!m_options.icon.isNull()) {
            sign = m_options.icon.pixmap(QSize(kSignPx, kSignPx), ratio);
        } else if (error) {
            sign = ToastIcons::errorSign(kSignPx, Qt::white, kErrorRed, ratio);
        } else {
            sign = ToastIcons::informationSign(kSignPx, kPrimary, Qt::white, ratio);
        }
        m_iconLabel->setPixmap(sign);
        row->addWidget(m_iconLabel, 0, Qt::AlignVCenter);
    }

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("toastContent"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // An empty title or description gets no label, so it takes no room in the column. The pointers
    // then stay null, which title() and description() check.
    if (!m_options.title.isEmpty()) {
        m_titleLabel = textLabel(m_options.title, kTitlePx, 600, text, QStringLiteral("toastTitle"),
                                 m_content);
        column->addWidget(m_titleLabel);
    }
    if (!m_options.description.isEmpty()) {
        const qreal alpha = error ? 0.9 : 0.7;
        m_descriptionLabel =
            textLabel(m_options.description, kDescriptionPx, 400, withAlpha(text, alpha),
                      QStringLiteral("toastDescription"), m_content);
        column->addWidget(m_descriptionLabel);
    }
    if (m_options.onContentClicked) {
        m_content->setCursor(Qt::PointingHandCursor);
    }
    // The text takes the remaining width of a row that ends, 8 px further, with the action.
    auto* body = new QHBoxLayout();
    body->setSpacing(8);
    body->addWidget(m_content, 1, Qt::AlignVCenter);
    row->addLayout(body, 1);

    // The click handler calls onPressed without testing it, and calling an empty std::function
    // throws, so a button is made only for an action that can run.
    if (m_options.action && !m_options.action->label.isEmpty() && m_options.action->onPressed) {
        m_actionButton = new QPushButton(m_options.action->label, this);
        m_actionButton->setObjectName(QStringLiteral("toastActionButton"));
        m_actionButton->setFlat(true);
        m_actionButton->setCursor(Qt::PointingHandCursor);
        const QColor actionColor = error ? QColor(Qt::white) : kPrimary;
        m_actionButton->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                           " border-radius: 4px; padding: 4px 8px; font-weight: 600; }"
                           "QPushButton:hover { background: %2; }")
                .arg(cssColor(actionColor), cssColor(withAlpha(actionColor, 0.12))));
        // The handler holds its own copy of the callback. Unlike the snack bar's action, a press
        // here does not close the toast.
        const auto onPressed = m_options.action->onPressed;
        // A toast that is leaving (dismissed with everything else at a sign-out) acts no more.
        connect(m_actionButton, &QPushButton::clicked, this, [this, onPressed]() {
            if (!m_closing) {
                onPressed();
            }
        });
        body->addWidget(m_actionButton, 0, Qt::AlignVCenter);
    }

    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("toastCloseButton"));
    m_closeButton->setToolTip(QStringLiteral("Fermer"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setIcon(
        ToastIcons::closeIcon(kCloseIconPx, withAlpha(text, error ? 1.0 : 0.7), ratio));
    m_closeButton->setIconSize(QSize(kCloseIconPx, kCloseIconPx));
    m_closeButton->setStyleSheet(
        QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 12px;"
                       " padding: 3px; }"
                       "QToolButton:hover { background: %1; }")
            .arg(cssColor(withAlpha(text, 0.12))));
    connect(m_closeButton, &QToolButton::clicked, this, &ToastWidget::close);
    row->addWidget(m_closeButton, 0, Qt::AlignTop);

    // The timer is only prepared here; until start is called the toast has no time limit.
    m_durationTimer.setSingleShot(true);
    connect(&m_durationTimer, &QTimer::timeout, this, &ToastWidget::close);
}

ToastWidget::~ToastWidget() = default;

QString ToastWidget::title() const
{
    return m_titleLabel ? m_titleLabel->text() : QString();
}

QString ToastWidget::description() const
{
    return m_descriptionLabel ? m_descriptionLabel->text() : QString();
}

void ToastWidget::start()
{
    // A second call while the timer runs changes nothing: it neither extends the duration nor
    // restarts the fade.
    if (m_closing || m_durationTimer.isActive()) {
        return;
    }
    // The duration counts from here and so includes the fade-in: of 4000 ms, the first 150 are
    // spent fading. A negative duration becomes 0, which closes the toast as soon as the event
    // loop handles the timer.
    m_durationTimer.start(std::max(0, m_options.durationMs));
    if (!animationsEnabled()) {
        return;
    }
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(0.0);
    // The widget takes ownership of the effect and deletes it when another one, or null, is set.
    setGraphicsEffect(m_opacity);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFadeMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_opacity) {
            m_opacity->setOpacity(value.toReal());
        }
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this]() {
        // Once the toast is closing, the effect serves the fade-out and has to stay in place.
        if (!m_closing) {
            // Fully shown: drop the effect so the toast paints directly.
            setGraphicsEffect(nullptr);
            // The effect has just been deleted. With the pointer cleared, close knows that it must
            // create a new one.
            m_opacity = nullptr;
        }
    });
    m_fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Also works on a toast that is already fading out: dismissed is not emitted a second time, but
// the toast is hidden and its deletion scheduled without waiting for the fade. ToastHost uses it
// for the toast pushed out by a newer one and in dismissAll.
void ToastWidget::closeAtOnce()
{
    if (!m_closing) {
        m_closing = true;
        m_durationTimer.stop();
        Q_EMIT dismissed();
    }
    if (m_fade) {
        m_fade->stop();
    }
    hide();
    deleteLater();
}

void ToastWidget::close()
{
    if (m_closing) {
        return;
    }
    // A toast that is not visible has no fade to show, so it leaves directly.
    if (!animationsEnabled() || !isVisible()) {
        closeAtOnce();
        return;
    }
    // Set before the signal, so a slot that calls close again returns early. The method goes on
    // using the toast after dismissed, so a slot must not delete it directly; deleteLater is fine.
    m_closing = true;
    m_durationTimer.stop();
    Q_EMIT dismissed();
    // Stops the fade-in, which would otherwise keep raising the opacity while the fade-out lowers
    // it.
    if (m_fade) {
        m_fade->stop();
    }
    // A fully shown toast has dropped its effect and gets a new one at 1.0. One closed during its
    // fade-in keeps its effect.
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(this);
        m_opacity->setOpacity(1.0);
        setGraphicsEffect(m_opacity);
    }
    auto* fade = new QVariantAnimation(this);
    fade->setDuration(kFadeMs);
    // Starts from the current opacity to avoid a jump: a toast closed when it had reached 0.4
    // fades from 0.4 to 0.
    fade->setStartValue(m_opacity->opacity());
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_opacity) {
            m_opacity->setOpacity(value.toReal());
        }
    });
    // The toast exists until the fade ends, so ToastHost keeps its place in the stack until then.
    connect(fade, &QVariantAnimation::finished, this, [this]() {
        hide();
        deleteLater();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// m_content is a direct child, so its geometry is in the toast's own coordinates, like the mouse
// positions passed in.
bool ToastWidget::inContent(const QPoint& position) const
{
    return m_content && m_content->geometry().contains(position);
}

void ToastWidget::mousePressEvent(QMouseEvent* event)
{
    m_pressedInContent =
        event->button() == Qt::LeftButton && inContent(event->position().toPoint());
    // Taken either way, so a click on the card never reaches the page below.
    event->accept();
}

void ToastWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs both the press and the release of the left button inside the content. Dragging
    // in from the margin, or out of the text before releasing, does nothing.
    const bool clicked = m_pressedInContent && event->button() == Qt::LeftButton &&
                         inContent(event->position().toPoint());
    m_pressedInContent = false;
    event->accept();
    if (clicked && !m_closing && m_options.onContentClicked) {
        // Called through a local copy, so the function object stays alive even if the handler
        // causes the toast to be destroyed.
        const auto onClicked = m_options.onContentClicked;
        onClicked();
    }
}

void ToastWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The first paint finds an empty pixmap and builds it; later repaints, such as those of a
    // fade, reuse it until the size or the pixel ratio changes. Anything further that
    // paintBackground comes to depend on must be added to this test. At ratio 1.5, a 100 x 50
    // toast needs 150 x 75 pixels.
    if (m_background.size() != pixels || m_background.devicePixelRatio() != ratio) {
        m_background = QPixmap(pixels);
        m_background.setDevicePixelRatio(ratio);
        m_background.fill(Qt::transparent);
        QPainter background(&m_background);
        paintBackground(background);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void ToastWidget::paintBackground(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The card sits 2 px above the middle of the widget, which leaves more room for the shadow
    // below it.
    const QRectF card = QRectF(rect()).adjusted(kShadowMarginPx, kShadowMarginPx - 2,
                                                -kShadowMarginPx, -kShadowMarginPx - 2);

    // A soft shadow: faint widening rounded rectangles below the card; where they overlap,
    // near the card, it gets darker.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 7));
    // The shadow is centred 2 px lower than the card, which cancels the card's upward shift. The
    // widest step, kShadowMarginPx, therefore covers the widget's rectangle exactly and nothing is
    // cut off.
    for (int step = kShadowMarginPx; step >= 1; --step) {
        painter.drawRoundedRect(card.adjusted(-step, -step + 2, step, step + 2),
                                kCornerRadiusPx + step, kCornerRadiusPx + step);
    }

    painter.setBrush(cardColor(m_options.type));
    if (m_options.type == ToastType::Information) {
        painter.setPen(QPen(kFlatBorder, 1.0));
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole border inside
        // the card.
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadiusPx,
                                kCornerRadiusPx);
    } else {
        // The pen is still off from the shadow, so this card has no border.
        painter.drawRoundedRect(card, kCornerRadiusPx, kCornerRadiusPx);
    }
}

} // namespace orvanta
