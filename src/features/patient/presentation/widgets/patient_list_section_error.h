#pragma once

#include <QWidget>

#include <exception>
#include <functional>

class QLabel;
class QPushButton;

namespace orvanta {

// A failed patient list: an error sign, the failure's French message (selectable) and
// "Réessayer".
class PatientListSectionError : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRetryLabel = QStringLiteral("Réessayer");

    PatientListSectionError(std::function<void()> onRetry, QWidget* parent);

    void setError(std::exception_ptr error);
    QLabel* messageLabel() const { return m_message; }
    QPushButton* retryButton() const { return m_retry; }

private:
    QLabel* m_message = nullptr;
    QPushButton* m_retry = nullptr;
};

} // namespace orvanta
