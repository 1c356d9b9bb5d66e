/*
 * Provides the controls of the text and paint tools and the overlay shown while the editor is
 * busy. The two tool panels keep no settings of their own: a user's change goes straight to the
 * ImageEditorView, and refresh() copies the view's values back into the controls. That return path
 * must not be taken for user input, so it compares values or blocks signals before it sets them.
 * The overlay is independent of the view and is driven by a timer that runs only between its show
 * and hide events.
 */
#include "platform/widgets/image_editor/editor_panels.h"

#include "platform/widgets/image_editor/image_editor_view.h"
#include "platform/widgets/material_icons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {

namespace {
constexpr int kMinFontPx = 12;
constexpr int kMaxFontPx = 120;
constexpr int kMaxLineWidthPx = 40;
constexpr int kSpinIntervalMs = 16;

// Rule order matters here: a QLabel also matches the QWidget rule with equal weight, and gets the
// secondary colour only because its own rule comes later. That colour is written as HexArgb to
// keep its alpha.
QString panelStyle(const ImageEditorTheme& theme)
{
    return QStringLiteral("QWidget { color: %1; }"
                          "QPlainTextEdit { background: %2; border: 1px solid rgba(255,255,255,60);"
                          " border-radius: 8px; padding: 4px 8px; font-size: 15px; }"
                          "QToolButton { background: transparent; border: none; color: %1;"
                          " font-size: 10px; }"
                          "QLabel { color: %3; font-size: 12px; }"
                          "QCheckBox { color: %1; font-size: 13px; }")
        .arg(theme.onSurface.name(), theme.surface.name(),
             theme.secondaryText.name(QColor::HexArgb));
}

QToolButton* iconButton(QWidget* parent, const QString& icon, const QString& label,
                        const QColor& color)
{
    auto* button = new QToolButton(parent);
    button->setIcon(MaterialIcons::icon(icon, 22, color));
    button->setIconSize(QSize(22, 22));
    button->setText(label);
    button->setToolTip(label);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString alignmentIcon(Qt::AlignmentFlag alignment)
{
    switch (alignment) {
    case Qt::AlignLeft:
        return QStringLiteral("format_align_left");
    case Qt::AlignRight:
        return QStringLiteral("format_align_right");
    // Also reached by Qt::AlignHCenter, which the text panel passes at construction.
    default:
        return QStringLiteral("format_align_center");
    }
}
} // namespace

// Lays out the row and connects it to the view, but does not load the view's settings; the
// controls show them after refresh(). The slider's range is set before its signal is connected,
// because raising the value from 0 to the minimum of 12 emits valueChanged, which would otherwise
// overwrite the view's font size.
EditorTextPanel::EditorTextPanel(ImageEditorView* view)
    : QWidget(view)
    , m_view(view)
{
    setObjectName(QStringLiteral("ImageEditorTextPanel"));
    const ImageEditorConfig& config = view->config();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("EditorTextPanel { background: %1; }").arg(config.theme.background.name()) +
        panelStyle(config.theme));
    m_back =
        iconButton(this, QStringLiteral("arrow_back"), config.texts.back, config.theme.onSurface);
    m_input = new QPlainTextEdit(this);
    m_input->setObjectName(QStringLiteral("ImageEditorTextInput"));
    m_input->setPlaceholderText(config.texts.textInputHint);
    m_input->setFixedHeight(52);
    m_align = iconButton(this, alignmentIcon(Qt::AlignHCenter), config.texts.textAlign,
                         config.theme.onSurface);
    auto* sizeLabel = new QLabel(config.texts.fontSize, this);
    m_fontSize = new QSlider(Qt::Horizontal, this);
    m_fontSize->setRange(kMinFontPx, kMaxFontPx);
    m_fontSize->setFixedWidth(140);
    m_fontSize->setToolTip(config.texts.fontSize);
    auto* sizeColumn = new QVBoxLayout();
    sizeColumn->setSpacing(2);
    sizeColumn->addWidget(sizeLabel);
    sizeColumn->addWidget(m_fontSize);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(m_back);
    row->addWidget(m_input, 1);
    row->addWidget(m_align);
    row->addLayout(sizeColumn);

    connect(m_back, &QToolButton::clicked, view, &ImageEditorView::closeTool);
    // The click only changes the view's alignment; the button's icon follows at the next
    // refresh().
    connect(m_align, &QToolButton::clicked, view, &ImageEditorView::cycleTextAlignment);
    // Setting the input from refresh() also fires textChanged. By then both texts are equal, so
    // the comparison stops the change from going back to the view.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this]() {
        if (m_input->toPlainText() != m_view->text()) {
            m_view->setText(m_input->toPlainText());
        }
    });
    connect(m_fontSize, &QSlider::valueChanged, this,
            [this](int value) { m_view->setTextFontPx(value); });
}

void EditorTextPanel::refresh()
{
    // Replacing the text resets the cursor and the input's own undo history, so it is left alone
    // while it already matches, as it does while the user types.
    if (m_input->toPlainText() != m_view->text()) {
        m_input->setPlainText(m_view->text());
    }
    m_align->setIcon(MaterialIcons::icon(alignmentIcon(m_view->textAlignment()), 22,
                                         m_view->config().theme.onSurface));
    // The slider holds whole pixels from 12 to 120 while the view's size can be fractional.
    // Blocking its signals keeps the view's exact value: 23.6 shows as 24 and 150 as 120, and
    // neither is written back.
    const int fontPx = static_cast<int>(std::lround(m_view->textFontPx()));
    if (m_fontSize->value() != fontPx) {
        const QSignalBlocker blocker(m_fontSize);
        m_fontSize->setValue(fontPx);
    }
}

// Builds the sheet with its ranges set before the signals are connected, so that the sliders' move
// to their minimums does not reach the view. As in the text panel, the view's values appear only
// after refresh().
EditorLineWidthSheet::EditorLineWidthSheet(ImageEditorView* view)
    : QWidget(view)
    , m_view(view)
{
    setObjectName(QStringLiteral("ImageEditorLineWidthSheet"));
    const ImageEditorConfig& config = view->config();
    setStyleSheet(panelStyle(config.theme));
    auto* title = new QLabel(config.texts.lineWidth, this);
    // The title's own style sheet wins over the panel's QLabel rule, which would make it small and
    // secondary in colour.
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: %1;")
                             .arg(config.theme.onSurface.name()));
    auto* close = iconButton(this, QStringLiteral("close"), QString(), config.theme.onSurface);
    close->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_width = new QSlider(Qt::Horizontal, this);
    m_width->setRange(1, kMaxLineWidthPx);
    m_opacity = new QSlider(Qt::Horizontal, this);
    // In percent; the minimum of 5 keeps a stroke from being made fully invisible with this
    // slider.
    m_opacity->setRange(5, 100);
    m_opacity->setToolTip(config.texts.changeOpacity);
    m_fill = new QCheckBox(config.texts.fill, this);
    m_fill->setToolTip(config.texts.toggleFill);

    auto* header = new QHBoxLayout();
    header->addWidget(title, 1);
    header->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(6);
    column->addLayout(header);
    column->addWidget(new QLabel(config.texts.strokeWidth, this));
    column->addWidget(m_width);
    column->addWidget(new QLabel(config.texts.opacity, this));
    column->addWidget(m_opacity);
    column->addWidget(m_fill);

    // Closing only hides the sheet, so the same widget can be shown again.
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    connect(m_width, &QSlider::valueChanged, this,
            [this](int value) { m_view->setLineWidthPx(value); });
    // Dividing by 100.0 keeps the fraction: 35 becomes 0.35, where an integer division would give
    // 0.
    connect(m_opacity, &QSlider::valueChanged, this,
            [this](int value) { m_view->setPaintOpacity(value / 100.0); });
    connect(m_fill, &QCheckBox::toggled, this, [this](bool on) { m_view->setPaintFill(on); });
}

void EditorLineWidthSheet::refresh()
{
    // The blockers last until the end of the method, so none of the three setters below sends a
    // rounded or clamped value back to the view: a width of 2.4 shows as 2 and stays 2.4 there.
    const QSignalBlocker widthBlocker(m_width);
    const QSignalBlocker opacityBlocker(m_opacity);
    const QSignalBlocker fillBlocker(m_fill);
    m_width->setValue(static_cast<int>(std::lround(m_view->lineWidthPx())));
    // Rounding matters because 0.29 * 100 is slightly below 29 in floating point, and a plain cast
    // would show 28.
    m_opacity->setValue(static_cast<int>(std::lround(m_view->paintOpacity() * 100)));
    m_fill->setChecked(m_view->paintFill());
}

void EditorLineWidthSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_view->config().theme.surface);
    // The rectangle reaches 16 px below the widget, as far as the corner radius, so the lower
    // curves are clipped away and only the top corners look round.
    painter.drawRoundedRect(rect().adjusted(0, 0, 0, 16), 16, 16);
}

// The timer is only prepared here; showEvent starts it.
EditorWaitingOverlay::EditorWaitingOverlay(QWidget* parent)
    : QWidget(parent)
    , m_spin(new QTimer(this))
{
    setObjectName(QStringLiteral("ImageEditorWaitingOverlay"));
    m_spin->setInterval(kSpinIntervalMs);
    connect(m_spin, &QTimer::timeout, this, [this]() {
        // Six degrees every 16 ms make a full turn in 60 ticks, about one second. The modulo
        // brings 354 + 6 back to 0.
        m_angle = (m_angle + 6) % 360;
        update();
    });
}

void EditorWaitingOverlay::setText(const QString& text)
{
    m_text = text;
    update();
}

void EditorWaitingOverlay::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void EditorWaitingOverlay::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Stopping the timer spares a hidden overlay its ticks. The angle is kept, so the ring resumes
    // where it stopped.
    m_spin->stop();
}

void EditorWaitingOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 160));
    const QPointF centre = QRectF(rect()).center();
    // The ring's box runs from 44 to 4 px above the centre, and the text starts 8 px below it,
    // which leaves 12 px between them.
    const QRectF ring(centre - QPointF(20, 44), QSizeF(40, 40));
    painter.setPen(QPen(QColor(255, 255, 255, 60), 4));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock, so the minus
    // sign makes the ring turn clockwise. At m_angle 90 the quarter arc runs from six o'clock to
    // three o'clock.
    painter.drawArc(ring, -m_angle * 16, 90 * 16);
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);
    painter.drawText(QRectF(0, centre.y() + 8, width(), 30), Qt::AlignHCenter | Qt::AlignTop,
                     m_text);
}

} // namespace orvanta
