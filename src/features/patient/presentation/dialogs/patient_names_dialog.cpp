/*
 * Runs the shared form for a patient's two names, from typing to the answer of the server action.
 * submit() starts run(), which trims the names, lets the subclass refuse them, locks the form and
 * awaits the action. Success stores the patient and accepts the dialog; failure unlocks the form
 * and shows the subclass's error line. The busy flag ties the steps together: while it is set, a
 * second submission, a swap and a rejection are ignored.
 */
#include "src/features/patient/presentation/dialogs/patient_names_dialog.h"

#include "platform/async/fire_and_forget.h"
#include "platform/widgets/elided_label.h"
#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/auth/presentation/widgets/progress_ring.h"
#include "src/features/patient/presentation/dialogs/patient_dialog_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {
// The label serves as both placeholder and accessible name, so the field is still announced by
// name once text hides the placeholder.
QLineEdit* nameField(QWidget* parent, const QString& label, const QString& text,
                     const char* objectName)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    field->setMinimumHeight(44);
    return field;
}
} // namespace

// Builds the widgets and leaves the form idle. refusal() and failureText() are pure virtual and
// must not be called from here, as the subclass is not yet constructed; they are first needed in
// run().
PatientNamesDialog::PatientNamesDialog(QWidget* host, const QString& title,
                                       const QString& firstName, const QString& lastName,
                                       SubmitAction onSubmit, ListedPatients listedPatients)
    : ScrimDialog(host)
    , m_onSubmit(std::move(onSubmit))
    , m_listedPatients(std::move(listedPatients))
{
    setDismissible(false);
    // Escape is its "Annuler".
    setClosedByEscape(true);
    QWidget* cardWidget = card();
    cardWidget->setFixedWidth(PatientDialogStyle::kCardWidthPx);
    cardWidget->setStyleSheet(PatientDialogStyle::cardStyleSheet());

    m_title = new ElidedLabel(title, cardWidget);
    m_title->setObjectName(QStringLiteral("DialogTitle"));
    PatientDialogStyle::styleTitle(m_title);
    m_swap = new QToolButton(cardWidget);
    m_swap->setObjectName(QStringLiteral("PatientSwapNamesButton"));
    m_swap->setToolTip(kSwapTooltip);
    m_swap->setAutoRaise(true);
    m_swap->setCursor(Qt::PointingHandCursor);
    m_swap->setIcon(MaterialIcons::icon(QStringLiteral("swap_vert"), 24, AppThemeData::primary(),
                                        AppThemeData::outline()));
    m_swap->setIconSize(QSize(24, 24));
    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_swap);

    auto* lastNameLabel = new QLabel(QStringLiteral("Nom"), cardWidget);
    lastNameLabel->setObjectName(QStringLiteral("FieldLabel"));
    m_lastName = nameField(cardWidget, QStringLiteral("Nom"), lastName, "PatientLastNameField");
    lastNameLabel->setBuddy(m_lastName);
    auto* firstNameLabel = new QLabel(QStringLiteral("Prénom"), cardWidget);
    firstNameLabel->setObjectName(QStringLiteral("FieldLabel"));
    m_firstName =
        nameField(cardWidget, QStringLiteral("Prénom"), firstName, "PatientFirstNameField");
    firstNameLabel->setBuddy(m_firstName);

    m_error = new QLabel(cardWidget);
    m_error->setObjectName(QStringLiteral("DialogError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    // The gap is a widget rather than layout spacing because a hidden widget takes no room:
    // without an error, neither the line nor its 16 pixels push the buttons down.
    m_errorGap = new QWidget(cardWidget);
    m_errorGap->setFixedHeight(16);
    m_errorGap->hide();

    m_cancel =
        PatientDialogStyle::textButton(QStringLiteral("Annuler"), cardWidget, "DialogCancelButton");
    m_submit =
        PatientDialogStyle::textButton(QStringLiteral("Valider"), cardWidget, "DialogSubmitButton");
    m_submitRing = PatientDialogStyle::buttonRing(m_submit);
    connect(m_cancel, &QPushButton::clicked, this, &PatientNamesDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, &PatientNamesDialog::submit);
    connect(m_swap, &QToolButton::clicked, this, &PatientNamesDialog::swapNames);
    // Enter in either field submits.
    setDefaultButton(m_submit);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_submit);

    auto* cardLayout = new QVBoxLayout(cardWidget);
    cardLayout->setContentsMargins(24, 20, 24, 18);
    cardLayout->setSpacing(0);
    cardLayout->addLayout(titleRow);
    cardLayout->addSpacing(16);
    cardLayout->addWidget(lastNameLabel);
    cardLayout->addSpacing(4);
    cardLayout->addWidget(m_lastName);
    cardLayout->addSpacing(16);
    cardLayout->addWidget(firstNameLabel);
    cardLayout->addSpacing(4);
    cardLayout->addWidget(m_firstName);
    cardLayout->addWidget(m_errorGap);
    cardLayout->addWidget(m_error);
    cardLayout->addSpacing(20);
    cardLayout->addLayout(buttons);

    PatientDialogStyle::centreCard(this);
    // Puts the enabled states, the ring and the flag in agreement through the same path used after
    // a failed action.
    setBusy(false);
}

QString PatientNamesDialog::title() const
{
    return m_title->text();
}

// isHidden() looks at the label's own flag, not at whether the window is on screen, so an error
// set before the dialog is shown is reported too.
QString PatientNamesDialog::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

bool PatientNamesDialog::isSubmitShowingProgress() const
{
    return PatientDialogStyle::isButtonBusy(m_submit) && !m_submitRing->isHidden();
}

// The guard keeps one action in flight at a time. run() sets the flag before it first waits, so a
// second click or Enter finds it set.
void PatientNamesDialog::submit()
{
    if (m_busy) {
        return;
    }
    fireAndForget(run());
}

void PatientNamesDialog::swapNames()
{
    if (m_busy) {
        return;
    }
    // The last name is saved first because the next line overwrites its field. The texts move as
    // typed, blanks included; trimming waits for the submission.
    const QString lastName = m_lastName->text();
    m_lastName->setText(m_firstName->text());
    m_firstName->setText(lastName);
}

// With last name "Martin" and first name "Anne" the wanted text is "martin anne", so a listed
// "MARTIN Anne" matches. The names are not trimmed here, so the caller must pass them trimmed. An
// empty exceptId leaves no one out.
bool PatientNamesDialog::isNameListed(const QList<PatientEntity>& listed, const QString& firstName,
                                      const QString& lastName, const QString& exceptId)
{
    const QString wanted = (lastName + QLatin1Char(' ') + firstName).toLower();
    for (const PatientEntity& patient : listed) {
        if (!exceptId.isEmpty() && patient.id == exceptId) {
            continue;
        }
        if (patient.fullName().toLower() == wanted) {
            return true;
        }
    }
    return false;
}

// Calling an empty std::function would throw, so a dialog built without a source sees an empty
// list. The source is asked again at each call, which keeps the answer current.
QList<PatientEntity> PatientNamesDialog::listedPatients() const
{
    return m_listedPatients ? m_listedPatients() : QList<PatientEntity>();
}

// The focus is set after the base class has handled the event, so typing starts in the last name
// each time the dialog is shown.
void PatientNamesDialog::showEvent(QShowEvent* event)
{
    ScrimDialog::showEvent(event);
    m_lastName->setFocus(Qt::OtherFocusReason);
}

void PatientNamesDialog::reject()
{
    // Nothing closes the dialog while its action runs.
    if (!m_busy) {
        ScrimDialog::reject();
    }
}

// The work of one submission. Nothing it awaits lets an exception out: a throwing action and a
// throwing task both end as an empty answer, shown as the failure line.
QCoro::Task<> PatientNamesDialog::run()
{
    QPointer<PatientNamesDialog> self(this);
    const QString firstName = m_firstName->text().trimmed();
    const QString lastName = m_lastName->text().trimmed();
    // A refusal comes before the form is locked, so the fields stay editable and no action is
    // started.
    if (const std::optional<QString> refused = refusal(firstName, lastName)) {
        setError(*refused);
        co_return;
    }
    setBusy(true);
    // Clears the line left by an earlier attempt, so that it does not stand beside the ring.
    setError(QString());
    // A copy: the dialog may be gone when the action completes.
    const SubmitAction action = m_onSubmit;
    std::optional<PatientEntity> answer;
    try {
        // The call sits inside the try because the action may throw before it even returns a task.
        QCoro::Task<PatientEntity> task = action(firstName, lastName);
        answer = co_await task;
    } catch (...) {
        answer.reset();
    }
    // From here on members may be touched only if the dialog still exists; otherwise the answer is
    // dropped.
    if (!self) {
        co_return;
    }
    if (answer) {
        // The patient is stored before accept(), so that whoever waits for the dialog finds it in
        // result(). Only the flag is lowered: the fields stay disabled and the ring stays up while
        // the dialog closes.
        m_result = *answer;
        m_busy = false;
        accept();
        co_return;
    }
    setBusy(false);
    setError(failureText());
}

// The flag guards the methods and the disabled widgets guard the mouse and keyboard; both change
// here together. After construction only the success path in run() sets the flag on its own.
void PatientNamesDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_lastName->setEnabled(!busy);
    m_firstName->setEnabled(!busy);
    m_swap->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_submit->setEnabled(!busy);
    PatientDialogStyle::setButtonBusy(m_submit, m_submitRing, busy);
}

// An empty text hides the line and its gap; any other text shows both.
void PatientNamesDialog::setError(const QString& text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
    m_errorGap->setVisible(!text.isEmpty());
}

} // namespace orvanta
