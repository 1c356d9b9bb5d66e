#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace orvanta {

class CircularProgressIndicator;
class ManualIpDialog;

// The page between sign-in and the home page: it looks for the practice server on the local
// network as soon as it opens, or takes a typed address; checks the address with a status call,
// stores it as the server address of the process, announces the signed-in user and replaces the
// whole navigation stack with the home page.
class SearchServerPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidthPx = 400;

    static inline const QString kNotFoundFailure =
        QStringLiteral("L'ip du serveur n'a pas pu être trouvée");
    static inline const QString kDiscoveryFailedText = QStringLiteral(
        "Le serveur n'a pas pu être trouvé automatiquement. Veuillez entrer l'adresse "
        "manuellement.");
    static inline const QString kServerNotFoundText = QStringLiteral("Le serveur est introuvable.");
    static inline const QString kSearchingText = QStringLiteral("Recherche du serveur en cours...");
    // Said in its place once the server has answered, while the sign-in is still under way.
    static inline const QString kSigningInText = QStringLiteral("Connexion en cours...");
    static inline const QString kAnalysingText = QStringLiteral("Analyse du réseau...");
    static inline const QString kManualIpButtonText = QStringLiteral("Saisir l'adresse IP");
    static inline const QString kSearchAgainButtonText = QStringLiteral("Chercher à nouveau");

    explicit SearchServerPage(QWidget* parent);
    ~SearchServerPage() override;

    bool isSearching() const { return m_searching; }
    bool isChecking() const { return m_checking; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    int done() const { return m_done; }
    int total() const { return m_total; }

    // "Analyse du réseau..." while total is 0, else the whole percentage and " %".
    static QString progressText(int done, int total);
    // A typed address as the page shows it: cut to its first characters when it is longer
    // than any address, so that it cannot push the page wider than the window.
    static constexpr int kMaxShownAddressChars = 40;
    static QString shownAddress(const QString& typed);

    // "Chercher à nouveau".
    void searchAgain();
    // "Saisir l'adresse IP": opens a new, empty dialog.
    ManualIpDialog* showManualIpDialog();
    ManualIpDialog* manualIpDialog() const;

    QPushButton* manualIpButton() const { return m_manualIpButton; }
    QPushButton* searchAgainButton() const { return m_searchAgainButton; }

Q_SIGNALS:
    void stateChanged();
    // The page has handed over to the home page.
    void navigatedToHome();

private:
    QCoro::Task<> discoverServerIpAsync();
    QCoro::Task<> checkServerIp(QString ip);
    QCoro::Task<> checkServerIpFromDialog(QPointer<ManualIpDialog> dialog, QString ip);
    void navigateToApp();
    bool isShown() const;
    void buildUi();
    void render();

    bool m_searching = true;
    bool m_checking = false;
    // The server has answered and the page waits for the automatic sign-in to end.
    bool m_waitingForSignIn = false;
    std::optional<QString> m_errorText;
    int m_done = 0;
    int m_total = 0;
    bool m_navigated = false;

    QPointer<ManualIpDialog> m_dialog;
    QStackedWidget* m_views = nullptr;
    QWidget* m_searchView = nullptr;
    QWidget* m_resultView = nullptr;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_searchingLabel = nullptr;
    QLabel* m_resultLabel = nullptr;
    QPushButton* m_manualIpButton = nullptr;
    QPushButton* m_searchAgainButton = nullptr;
};

} // namespace orvanta
