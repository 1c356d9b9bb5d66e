/*
 * Paints a checkable button as a sliding switch and pairs it with a text label in a clickable
 * line. A click on the switch, or a release elsewhere on the line passed on through click(), flips
 * the button, whose clicked signal is forwarded as SwitchLine::toggled. Values set from code take
 * another path that emits nothing, so showing a stored value cannot be mistaken for a user action.
 */
#include "src/features/settings/presentation/widgets/toggle_switch.h"

#include "src/app/theme/app_theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace orvanta {

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    // Without this a click would leave isChecked() false and the switch would never move.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ToggleSwitch::sizeHint() const
{
    return QSize(52, 32);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the 2 px border, which is drawn centred on the track's edge and
    // would otherwise be clipped.
    const QRectF track = QRectF(rect()).adjusted(2, 2, -2, -2);
    const qreal radius = track.height() / 2.0;
    const bool on = isChecked();
    const QColor primary = AppThemeData::primary();
    QColor trackColor = on ? primary : QColor(0xE0, 0xE2, 0xEC);
    QColor borderColor = on ? primary : AppThemeData::outline();
    if (!isEnabled()) {
        trackColor.setAlphaF(0.4);
        borderColor.setAlphaF(0.4);
    }
    painter.setPen(QPen(borderColor, 2));
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);

    // At the hinted 52 x 32 the track is 48 x 28 with radius 14: the thumb is 20 wide centred at x
    // = 36 when on, 14 wide at x = 16 when off.
    const qreal thumbDiameter = on ? track.height() - 8 : track.height() - 14;
    const qreal centreX = on ? track.right() - radius : track.left() + radius;
    const QPointF centre(centreX, track.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? QColor(Qt::white) : AppThemeData::outline());
    painter.drawEllipse(centre, thumbDiameter / 2.0, thumbDiameter / 2.0);
    if (hasFocus()) {
        QColor halo = primary;
        halo.setAlphaF(0.15);
        painter.setBrush(halo);
        painter.drawEllipse(centre, radius, radius);
    }
}

SwitchLine::SwitchLine(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    m_label = new QLabel(text, this);
    m_label->setWordWrap(true);
    QFont font = m_label->font();
    font.setPixelSize(14);
    m_label->setFont(font);
    m_switch = new ToggleSwitch(this);
    m_switch->setAccessibleName(text);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_switch, 0, Qt::AlignVCenter);
    // Uses clicked, not the button's own toggled, because setChecked() emits the latter as well.
    connect(m_switch, &QAbstractButton::clicked, this, &SwitchLine::toggled);
}

QString SwitchLine::text() const
{
    return m_label->text();
}

bool SwitchLine::isChecked() const
{
    return m_switch->isChecked();
}

void SwitchLine::setCheckedSilently(bool checked)
{
    // Also silences listeners connected directly to the button through toggle(), until the end of
    // this method.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(checked);
    m_switch->update();
}

void SwitchLine::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the line cancels the click. click() does nothing on a disabled switch, so
    // the line then stays inert too.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_switch->click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace orvanta
