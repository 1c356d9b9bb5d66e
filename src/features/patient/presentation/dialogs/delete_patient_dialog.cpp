/*
 * Asks for confirmation before deleting a patient, with the number of pictures that go with it.
 * The first show starts count(), and a click on the delete button starts runDelete(); both are
 * coroutines that may outlive the dialog, so each checks a guarded pointer after waiting. They
 * change the count, the busy flag or the error text and then call render(), which derives from
 * these three what is shown and enabled.
 */
#include "src/features/patient/presentation/dialogs/delete_patient_dialog.h"

#include "platform/async/fire_and_forget.h"
#include "platform/widgets/wrapping_label.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/auth/presentation/widgets/progress_ring.h"
#include "src/features/patient/presentation/dialogs/patient_dialog_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace orvanta {

DeletePatientDialog::DeletePatientDialog(QWidget* host, const PatientEntity& patient,
                                         const QString& userId, DeleteAction onDelete,
                                         PictureCounter countPictures)
    : ScrimDialog(host)
    , m_patient(patient)
    , m_userId(userId)
    , m_onDelete(std::move(onDelete))
    , m_countPictures(std::move(countPictures))
{
    setObjectName(QStringLiteral("DeletePatientDialog"));
    setDismissible(false);
    // Escape is its "Annuler".
    setClosedByEscape(true);
    QWidget* cardWidget = card();
    cardWidget->setFixedWidth(PatientDialogStyle::kCardWidthPx);
    cardWidget->setStyleSheet(PatientDialogStyle::cardStyleSheet());

    auto* title = new QLabel(kTitle, cardWidget);
    title->setObjectName(QStringLiteral("DialogTitle"));
    PatientDialogStyle::styleTitle(title);
    m_countRing = new ProgressRing(28, 3, AppThemeData::primary(), cardWidget);
    m_question = new WrappingLabel(QString(), cardWidget);
    m_question->setObjectName(QStringLiteral("DialogText"));
    QFont textFont = m_question->font();
    textFont.setPixelSize(14);
    m_question->setFont(textFont);
    m_question->setTextColor(QColor::fromRgb(0x44, 0x47, 0x4F));
    m_error = new QLabel(cardWidget);
    m_error->setObjectName(QStringLiteral("DialogError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);

    m_cancel =
        PatientDialogStyle::textButton(QStringLiteral("Annuler"), cardWidget, "DialogCancelButton");
    m_delete = PatientDialogStyle::textButton(QStringLiteral("Supprimer"), cardWidget,
                                              "DialogDeleteButton");
    m_deleteRing = PatientDialogStyle::buttonRing(m_delete);
    connect(m_cancel, &QPushButton::clicked, this, &DeletePatientDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &DeletePatientDialog::confirmDelete);
    // Enter right after the question deletes nothing.
    setDefaultButton(m_cancel);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_delete);

    auto* cardLayout = new QVBoxLayout(cardWidget);
    cardLayout->setContentsMargins(24, 20, 24, 18);
    cardLayout->setSpacing(12);
    cardLayout->addWidget(title);
    cardLayout->addWidget(m_countRing, 0, Qt::AlignHCenter);
    cardLayout->addWidget(m_question);
    cardLayout->addWidget(m_error);
    cardLayout->addSpacing(8);
    cardLayout->addLayout(buttons);

    PatientDialogStyle::centreCard(this);
    // No count is known yet, so this first call shows the ring and hides the question.
    render();
}

QString DeletePatientDialog::questionFor(const PatientEntity& patient, int pictureCount)
{
    // Joined piece by piece instead of with chained arg() calls, so a percent sign followed by a
    // digit in a name is never taken for a placeholder. With a count of 3 the text ends in "ainsi
    // que ses 3 photos ?".
    return QStringLiteral("Êtes-vous sûr de vouloir supprimer le patient ") + patient.fullName() +
           QStringLiteral(" ainsi que ses ") + QString::number(pictureCount) +
           QStringLiteral(" photos ?");
}

QString DeletePatientDialog::questionText() const
{
    // isHidden() reflects an explicit hide, so this also answers correctly while the dialog itself
    // is not on screen.
    return m_question->isHidden() ? QString() : m_question->text();
}

QString DeletePatientDialog::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

bool DeletePatientDialog::isDeleteShowingProgress() const
{
    return PatientDialogStyle::isButtonBusy(m_delete) && !m_deleteRing->isHidden();
}

void DeletePatientDialog::confirmDelete()
{
    // The button is disabled while busy, but this method is public; the check keeps a direct call
    // from starting a second deletion.
    if (m_busy) {
        return;
    }
    fireAndForget(runDelete());
}

void DeletePatientDialog::showEvent(QShowEvent* event)
{
    ScrimDialog::showEvent(event);
    // A dialog can receive several show events; the flag limits counting to the first.
    if (!m_countStarted) {
        m_countStarted = true;
        fireAndForget(count());
    }
}

void DeletePatientDialog::reject()
{
    // While a deletion runs, cancelling is ignored, so the dialog stays to report how it ended.
    if (!m_busy) {
        ScrimDialog::reject();
    }
}

QCoro::Task<> DeletePatientDialog::count()
{
    QPointer<DeletePatientDialog> self(this);
    // The copy lives in the coroutine frame; the member would be destroyed with the dialog while
    // its task may still be running. runDelete() copies its action for the same reason.
    const PictureCounter counter = m_countPictures;
    int pictures = 0;
    // Without a counter the question says 0 pictures.
    if (counter) {
        try {
            QCoro::Task<int> task = counter(m_patient.id, m_userId);
            pictures = co_await task;
        } catch (...) {
            // A count that fails is no reason to refuse the deletion: it says 0.
            pictures = 0;
        }
    }
    // If the dialog was destroyed during the wait, its members must not be touched.
    if (!self) {
        co_return;
    }
    m_pictureCount = pictures;
    render();
}

QCoro::Task<> DeletePatientDialog::runDelete()
{
    QPointer<DeletePatientDialog> self(this);
    m_busy = true;
    // Removes the line of an earlier failure before a new attempt; render() hides an empty error
    // label.
    m_error->clear();
    render();
    const DeleteAction action = m_onDelete;
    bool deleted = false;
    // Catches both an exception thrown by the call itself and one that surfaces from the awaited
    // task.
    try {
        QCoro::Task<> task = action();
        co_await task;
        deleted = true;
    } catch (...) {
        deleted = false;
    }
    if (!self) {
        co_return;
    }
    // Cleared before render(), which would otherwise leave both buttons disabled after a failure
    // and rule out a retry.
    m_busy = false;
    if (deleted) {
        accept();
        co_return;
    }
    m_error->setText(kFailureError);
    render();
}

// Safe to repeat, as it only reads state and sets widgets. Counting does not disable the buttons;
// only a running deletion does.
void DeletePatientDialog::render()
{
    const bool counting = !m_pictureCount.has_value();
    m_countRing->setVisible(counting);
    m_question->setVisible(!counting);
    if (!counting) {
        m_question->setText(questionFor(m_patient, *m_pictureCount));
    }
    m_error->setVisible(!m_error->text().isEmpty());
    m_cancel->setEnabled(!m_busy);
    m_delete->setEnabled(!m_busy);
    PatientDialogStyle::setButtonBusy(m_delete, m_deleteRing, m_busy);
}

} // namespace orvanta
