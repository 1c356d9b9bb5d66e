#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class QToolButton;

namespace orvanta {

class CircularProgressIndicator;

// The names a recognised text proposes for a new patient: the first word as last name, the
// other words (when there are at least two) as first name.
struct GatewayNameProposal {
    QString hint; // the text with every run of blanks turned into one blank, trimmed
    QString firstName;
    QString lastName;
};

GatewayNameProposal proposeNamesFromHint(const QString& hint);
// "Créer \"<hint>\" ?", or "Créer un nouveau patient ?" for an empty hint.
QString creationTitleForHint(const QString& normalisedHint);

// The app bar's "Passerelle pour patient" button: captures the other program's window, reads the
// patient's name there and opens that patient's page, or offers to create the patient. While it
// works it is disabled and shows a small white spinner in place of its icon.
class PatientGatewayButton : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTooltip = QStringLiteral("Passerelle pour patient");
    static inline const QString kSettingsAction = QStringLiteral("Paramètres");
    static inline const QString kUnexpectedMessage =
        QStringLiteral("Erreur inattendue. Voir les logs.");
    static constexpr int kUnexpectedSnackBarMs = 4000;

    explicit PatientGatewayButton(QWidget* parent);

    bool isBusy() const { return m_busy; }
    QToolButton* button() const { return m_button; }

    // The whole capture match; does nothing while one is under way.
    QCoro::Task<> runCaptureMatch();

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    void setBusy(bool busy);
    QCoro::Task<> match();
    QCoro::Task<> offerCreation(QString hint);

    QToolButton* m_button = nullptr;
    CircularProgressIndicator* m_spinner = nullptr;
    bool m_busy = false;
};

} // namespace orvanta
