/*
 * Gives the patient dialogs their common look and the buttons their progress ring.
 * cardStyleSheet() matches widgets by type, object name and the "busy" property, so object names
 * set in the dialogs must agree with its selectors. buttonRing() adds a hidden ring that
 * ButtonCentre re-places whenever the button is resized, and setButtonBusy() swaps label and ring
 * by changing that property.
 */
#include "src/features/patient/presentation/dialogs/patient_dialog_style.h"

#include "platform/widgets/scrim_dialog.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/auth/presentation/widgets/progress_ring.h"

#include <QEvent>
#include <QPushButton>
#include <QStyle>

namespace orvanta {

bool ButtonCentre::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parent && event->type() == QEvent::Resize) {
        place();
    }
    // The event is passed on rather than consumed, so the button still handles its own resize.
    return QObject::eventFilter(watched, event);
}

QString PatientDialogStyle::cardStyleSheet()
{
    // The order of rules matters: a busy button is usually disabled too, and both selectors weigh
    // the same, so the later busy rule wins and makes the label transparent. The label keeps its
    // text, so the button keeps its width under the ring. In the final arg() call, %1 is the text
    // colour, %2 the primary colour and %3 the error colour.
    return QStringLiteral(
               "QWidget#DialogCard { background: white; border-radius: 28px; }"
               "QLabel#FieldLabel { color: #44474F; font-size: 12px; }"
               "QLabel#DialogText { color: #44474F; font-size: 14px; }"
               "QLabel#DialogError { color: %3; font-size: 13px; }"
               "QLineEdit { border: 1px solid #C4C6D0; border-radius: 8px; padding: 0 10px;"
               " font-size: 15px; color: %1; background: white; }"
               "QLineEdit:focus { border: 2px solid %2; }"
               "QLineEdit:disabled { color: rgba(27, 27, 31, 97); }"
               // The buttons keep a ring's room; the one with the keyboard is ringed, at
               // opening too, in place of the style's own faint frame. A radius above half the
               // height (37 px) would square the corners.
               "QPushButton { background: transparent; border: 2px solid transparent;"
               " border-radius: 18px; outline: none;"
               " color: %2; font-size: 14px; font-weight: 600; padding: 8px 10px;"
               " min-width: 64px; }"
               "QPushButton:hover { background: rgba(21, 101, 160, 20); }"
               "QPushButton:pressed { background: rgba(21, 101, 160, 31); }"
               "QPushButton:focus { border-color: %2; }"
               "QPushButton:disabled { color: rgba(27, 27, 31, 97); background: transparent; }"
               "QPushButton[busy=\"true\"] { color: transparent; }"
               "QToolButton#PatientSwapNamesButton { background: transparent;"
               " border: 2px solid transparent; border-radius: 18px; outline: none;"
               " padding: 4px; }"
               "QToolButton#PatientSwapNamesButton:hover { background: rgba(21, 101, 160, 20); }"
               "QToolButton#PatientSwapNamesButton:pressed {"
               " background: rgba(21, 101, 160, 31); }"
               "QToolButton#PatientSwapNamesButton:focus { border-color: %2; }")
        .arg(AppThemeData::onSurface().name(), AppThemeData::primary().name(),
             AppThemeData::error().name());
}

void PatientDialogStyle::styleTitle(QWidget* title)
{
    // Font and palette are changed on copies and set back, which keeps their other attributes. The
    // style sheet has no rule named for the title, so its look is set here.
    QFont font = title->font();
    font.setPixelSize(24);
    title->setFont(font);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, AppThemeData::onSurface());
    title->setPalette(palette);
    title->setMinimumHeight(32);
}

QPushButton* PatientDialogStyle::textButton(const QString& label, QWidget* parent,
                                            const char* objectName)
{
    auto* button = new QPushButton(label, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumWidth(96);
    return button;
}

ProgressRing* PatientDialogStyle::buttonRing(QPushButton* button)
{
    // Kept in the button's centre by hand: a layout inside the button would replace the size
    // its label asks for.
    auto* ring = new ProgressRing(16, 2, AppThemeData::primary(), button);
    ring->hide();
    // Receives the button as well as the ring, because its filter reacts to resizes of that one
    // widget.
    auto* centre = new ButtonCentre(ring, button);
    button->installEventFilter(centre);
    // Places the ring for the button's present size; later sizes arrive through the event filter.
    centre->place();
    return ring;
}

void PatientDialogStyle::setButtonBusy(QPushButton* button, ProgressRing* ring, bool busy)
{
    // A property that was never set reads as false, so a first call with false skips the
    // restyling.
    if (button->property("busy").toBool() != busy) {
        button->setProperty("busy", busy);
        // Qt does not re-evaluate property selectors when a dynamic property changes; unpolishing
        // and polishing again makes the busy rule take effect or lapse.
        button->style()->unpolish(button);
        button->style()->polish(button);
        button->update();
    }
    ring->setVisible(busy);
}

bool PatientDialogStyle::isButtonBusy(const QPushButton* button)
{
    // Also answers false for a button that setButtonBusy() has never touched.
    return button->property("busy").toBool();
}

void PatientDialogStyle::centreCard(ScrimDialog* dialog)
{
    // As tall as the wrapped texts need at the card's width.
    dialog->setCentredCard(kCardWidthPx, kCardWidthPx);
}

} // namespace orvanta
