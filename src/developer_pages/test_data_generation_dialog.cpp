/*
 * Asks for two counts in a dialog and passes them on to the test data generator. The confirm
 * button runs validate, which either stores the result and accepts, or shows an error line and
 * leaves the dialog open. ask opens the dialog and suspends until it closes, then reads the stored
 * result, and createTestDataWithDialog chains that answer to the generation. Both coroutines hold
 * widgets through QPointer, because those can be destroyed during the wait.
 */
#include "src/developer_pages/test_data_generation_dialog.h"

#include "src/app/theme/app_theme_data.h"
#include "src/developer_pages/test_data_generator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Shared by the content widget and by the height calculation of the error line, which must agree.
constexpr int kContentWidthPx = 320;

// Adds a caption with a field below it to the layout and returns the field; both belong to parent.
QLineEdit* countField(const QString& label, const QString& initial, QWidget* parent,
                      QVBoxLayout* layout)
{
    auto* caption = new QLabel(label, parent);
    caption->setStyleSheet(QStringLiteral("QLabel { color: #44474F; font-size: 12px; }"));
    auto* field = new QLineEdit(initial, parent);
    // Just a hint for on-screen keyboards: other characters can still be typed, so validate has to
    // check the text.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setAccessibleName(label);
    field->setMinimumHeight(40);
    layout->addWidget(caption);
    layout->addWidget(field);
    caption->setBuddy(field);
    return field;
}

// A whole decimal number above 0, or nothing.
std::optional<int> positiveCount(const QString& text)
{
    // toInt reports failure for empty text, for "2.5" and for numbers beyond the range of int. "0"
    // and "-3" do parse and are refused by the second test.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value <= 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

TestDataGenerationDialog::TestDataGenerationDialog(QWidget* context)
    : CardDialog(context, kTitle)
{
    setObjectName(QStringLiteral("TestDataGenerationDialog"));
    auto* content = new QWidget(card());
    content->setFixedWidth(kContentWidthPx);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_patients =
        countField(QStringLiteral("Nombre de patients"), QStringLiteral("5"), content, layout);
    layout->addSpacing(16);
    m_photos =
        countField(QStringLiteral("Photos par patient"), QStringLiteral("10"), content, layout);
    m_error = new QLabel(content);
    m_error->setObjectName(QStringLiteral("TestDataGenerationError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(AppThemeData::error().name()));
    m_error->hide();
    layout->addSpacing(8);
    layout->addWidget(m_error);
    contentLayout()->addWidget(content);

    addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    QPushButton* confirm = addButton(QStringLiteral("Valider"), -1, ButtonStyle::Filled);
    // validate calls accept itself, once both counts have passed.
    connect(confirm, &QPushButton::clicked, this, &TestDataGenerationDialog::validate);
    // Enter in either field validates.
    setDefaultButton(confirm);
    m_patients->setFocus();
}

// Checks in order: both texts must be positive numbers before the patient count is compared with
// the generator's limit, so the optionals are dereferenced only when they hold a value.
void TestDataGenerationDialog::validate()
{
    const std::optional<int> patients = positiveCount(m_patients->text());
    const std::optional<int> photos = positiveCount(m_photos->text());
    if (!patients || !photos) {
        m_errorText = kInvalidValues;
    } else if (*patients > TestDataGenerator::kMaxPatientCount) {
        m_errorText = TestDataGenerator::kTooManyPatientsMessage;
    } else {
        // Stored before accept, because ask reads it once the dialog has closed.
        m_result = TestDataGenerationDialogResult{*patients, *photos};
        accept();
        return;
    }
    m_error->setText(m_errorText);
    // A wrapped line inside a fixed width: give it the height its text needs.
    m_error->setMinimumHeight(m_error->heightForWidth(kContentWidthPx));
    m_error->show();
}

QCoro::Task<std::optional<TestDataGenerationDialogResult>>
TestDataGenerationDialog::ask(QWidget* context)
{
    QPointer<TestDataGenerationDialog> dialog = new TestDataGenerationDialog(context);
    QCoro::Task<int> running = ScrimDialog::openAndAwait(QPointer<QDialog>(dialog.data()));
    const int answer = co_await std::move(running);
    // The dialog is deleted later: its result still reads here.
    if (answer != QDialog::Accepted || !dialog) {
        co_return std::nullopt;
    }
    co_return dialog->result();
}

QCoro::Task<> createTestDataWithDialog(QWidget* context)
{
    // The page can go away while the dialog is open, so it is checked again after the wait.
    QPointer<QWidget> page = context;
    QCoro::Task<std::optional<TestDataGenerationDialogResult>> asking =
        TestDataGenerationDialog::ask(context);
    const std::optional<TestDataGenerationDialogResult> result = co_await std::move(asking);
    if (!result || !page) {
        co_return;
    }
    // As a local of the coroutine, the generator stays alive until the awaited run below has
    // finished.
    TestDataGenerator generator;
    QCoro::Task<> generating =
        generator.generate(page, result->patientCount, result->photosPerPatient);
    // Exceptions from the run are caught and reported inside generate, so none are handled here.
    co_await std::move(generating);
}

} // namespace orvanta
