/*
 * Paints one patient's card and turns raw mouse events into the clicked and contextMenuRequested
 * signals. A left press starts a timer; moving too far or leaving the card stops it. If it runs
 * out, the menu is requested and the press is marked, and the release reads that mark to decide
 * whether it still counts as a click. Both signals carry m_patient, which setPatient replaces
 * together with the displayed texts.
 */
#include "src/features/patient/presentation/widgets/patient_widget.h"

#include "platform/widgets/elided_label.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/patient/presentation/utils/patient_ui_utils.h"
#include "src/features/patient/presentation/widgets/patient_avatar.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvanta {

namespace {
constexpr int kCornerRadiusPx = 12;
constexpr int kPaddingPx = 10;
// A press that moves further than this is no long press.
constexpr int kLongPressSlopPx = 8;
const QColor kMutedText = QColor::fromRgb(0x6B, 0x6E, 0x76);

// Both name lines are made here so that they share one style; the text stays empty until
// setPatient fills it.
ElidedLabel* nameLabel(QWidget* parent, const char* objectName)
{
    auto* label = new ElidedLabel(QString(), parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setTextColor(AppThemeData::onSurface());
    return label;
}
} // namespace

PatientWidget::PatientWidget(const PatientEntity& patient, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PatientWidget"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);

    m_avatar = new PatientAvatar(this);
    m_lastName = nameLabel(this, "PatientLastName");
    m_firstName = nameLabel(this, "PatientFirstName");
    m_date = new ElidedLabel(QString(), this);
    m_date->setObjectName(QStringLiteral("PatientDate"));
    m_date->setAlignment(Qt::AlignCenter);
    QFont small = m_date->font();
    small.setPixelSize(12);
    m_date->setFont(small);
    m_date->setTextColor(kMutedText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPaddingPx, kPaddingPx, kPaddingPx, kPaddingPx);
    layout->setSpacing(2);
    // This stretch and the equal one at the end keep the content vertically centred when the card
    // is taller than it needs.
    layout->addStretch(1);
    layout->addWidget(m_avatar, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(m_lastName);
    layout->addWidget(m_firstName);
    layout->addSpacing(4);
    layout->addWidget(m_date);
    layout->addStretch(1);

    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    // The mark is set before the signal, so it is already in place if a slot runs its own event
    // loop and the release arrives during it. Held for 600 ms, a press asks for the menu at 500 ms
    // and its release gives no click; released after 200 ms, it is a plain click.
    connect(&m_longPress, &QTimer::timeout, this, [this]() {
        m_longPressed = true;
        Q_EMIT contextMenuRequested(m_patient, m_pressGlobalPos);
    });

    // Must come after the avatar and labels are created, since it writes to them.
    setPatient(patient);
}

void PatientWidget::setPatient(const PatientEntity& patient)
{
    m_patient = patient;
    const QString fullName = patient.fullName();
    m_avatar->setAvatar(PatientUiUtils::getColorForPatient(fullName),
                        PatientUiUtils::getInitial(fullName));
    m_lastName->setText(patient.lastName);
    m_firstName->setText(patient.firstName);
    m_date->setText(formatDate(patient.lastModifiedDate));
    setAccessibleName(fullName);
}

QString PatientWidget::formatDate(const QDateTime& date)
{
    // An invalid date leaves the label empty. A valid 5 March 2024 gives "05 mars 2024", whatever
    // the system language.
    if (!date.isValid()) {
        return QString();
    }
    return QLocale(QLocale::French, QLocale::France)
        .toString(date.date(), QStringLiteral("dd MMM yyyy"));
}

void PatientWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A 1 px pen is centred on its path, so the path is inset by half a pixel. On a card 100 px
    // wide it runs from 0.5 to 99.5 and the border fills the outermost pixels instead of being
    // half cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadiusPx,
                        kCornerRadiusPx);
    painter.fillPath(path, m_hovered ? QColor::fromRgb(0xEE, 0xF3, 0xFA) : QColor(Qt::white));
    painter.setPen(QPen(QColor::fromRgb(0xE1, 0xE3, 0xEA), 1.0));
    painter.drawPath(path);
}

void PatientWidget::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void PatientWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    // Only the pending long press is dropped; m_pressed stays set until the release handles it.
    m_longPress.stop();
    update();
}

void PatientWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    // Clears a mark left by an earlier press whose release never reached the card, as it would
    // swallow this click.
    m_longPressed = false;
    m_pressGlobalPos = event->globalPosition().toPoint();
    m_longPress.start();
    event->accept();
}

void PatientWidget::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is the sum of both axes: 4 right and 4 down gives 8 and keeps the long press, 5
    // and 4 gives 9 and stops it. The click survives such a move, provided the release is still
    // inside the card.
    if (m_pressed && (event->globalPosition().toPoint() - m_pressGlobalPos).manhattanLength() >
                         kLongPressSlopPx) {
        m_longPress.stop();
    }
    QWidget::mouseMoveEvent(event);
}

void PatientWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    m_longPress.stop();
    // The mark is copied and all press state reset before the signal goes out, so a slot that
    // leads to new mouse events finds the card ready.
    const bool wasLongPress = m_longPressed;
    m_longPressed = false;
    if (!wasLongPress && rect().contains(event->position().toPoint())) {
        Q_EMIT clicked(m_patient);
    }
    event->accept();
}

// Right clicks come through here, not through mousePressEvent, which passes other buttons to the
// base class. Accepting the event keeps it from going on to the parent.
void PatientWidget::contextMenuEvent(QContextMenuEvent* event)
{
    Q_EMIT contextMenuRequested(m_patient, event->globalPos());
    event->accept();
}

} // namespace orvanta
