#pragma once

#include "platform/widgets/card_dialog.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;

namespace orvanta {

struct TestDataGenerationDialogResult {
    int patientCount = 1;
    int photosPerPatient = 1;

    bool operator==(const TestDataGenerationDialogResult&) const = default;
};

// Asks how many test patients to create and how many pictures each gets. "Valider" closes it
// with both counts when both are whole numbers above 0 (and the patients fit in the names of
// the generator); otherwise a red line says why and the dialog stays open. "Annuler" and a
// click outside close it without a result.
class TestDataGenerationDialog : public CardDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Créer des données de test");
    static inline const QString kInvalidValues = QStringLiteral("Valeurs invalides");

    explicit TestDataGenerationDialog(QWidget* context);

    QLineEdit* patientsField() const { return m_patients; }
    QLineEdit* photosField() const { return m_photos; }
    QLabel* errorLabel() const { return m_error; }
    // The error line's text, empty while none is shown.
    QString errorText() const { return m_errorText; }
    const std::optional<TestDataGenerationDialogResult>& result() const { return m_result; }

    // Shows the dialog over the window of context and answers the counts, or nothing.
    static QCoro::Task<std::optional<TestDataGenerationDialogResult>> ask(QWidget* context);

private:
    void validate();

    QLineEdit* m_patients = nullptr;
    QLineEdit* m_photos = nullptr;
    QLabel* m_error = nullptr;
    QString m_errorText;
    std::optional<TestDataGenerationDialogResult> m_result;
};

// What the test menu's "Create test data" does: asks the counts, then creates the data with
// context as the page that reports. Nothing happens when the dialog closes without a result.
QCoro::Task<> createTestDataWithDialog(QWidget* context);

} // namespace orvanta
