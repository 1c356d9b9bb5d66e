/*
 * Paints a fixed 56 by 56 pixel disc in the stored colour with the stored initial on top.
 * setAvatar() only stores the values and schedules a repaint; paintEvent() reads them later.
 */
#include "src/features/patient/presentation/widgets/patient_avatar.h"

#include <QPainter>

namespace orvanta {

PatientAvatar::PatientAvatar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PatientAvatar"));
    setFixedSize(2 * kRadiusPx, 2 * kRadiusPx);
}

void PatientAvatar::setAvatar(const QColor& color, const QString& initial)
{
    m_color = color;
    m_initial = initial;
    update();
}

void PatientAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen the disc gets no outline; the text needs one, so a pen is set again below.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(rect());
    if (m_initial.isEmpty()) {
        return;
    }
    QFont font = painter.font();
    font.setPixelSize(22);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_initial);
}

} // namespace orvanta
