#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvanta {

class Navigator;
class ProgressRing;

struct LoginPageOptions {
    // How long the automatic sign-in waits for the attempt with the saved token.
    int savedTokenTimeoutMs = 20000;
    // Builds the page that replaces the whole stack after sign-in; the server search page
    // unless set.
    std::function<QWidget*(QWidget* parent)> nextPage;
};

// The first page of the root view and the page shown again after every sign-out. Signs in with
// a forced user id, automatically with the saved token and the cloud's current user, or with
// the e-mail and password form; then the whole stack is replaced by the server search page.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kWaitingText = QStringLiteral("Connexion en cours...");
    static inline const QString kSavedTokenTimeoutText =
        QStringLiteral("La connexion automatique n'a pas abouti dans le délai imparti.");
    static constexpr int kMaxContentWidthPx = 400;
    static constexpr int kEdgeMarginPx = 16;
    static constexpr int kAvatarRadiusPx = 60;

    explicit LoginPage(QWidget* parent = nullptr, LoginPageOptions options = {});

    QLineEdit* emailField() const { return m_emailField; }
    QLineEdit* passwordField() const { return m_passwordField; }
    QAction* passwordVisibilityAction() const { return m_passwordVisibilityAction; }
    QPushButton* signInButton() const { return m_signInButton; }
    QLabel* errorLabel() const { return m_errorLabel; }
    QLabel* versionLabel() const { return m_versionLabel; }
    QWidget* formView() const { return m_formView; }
    QWidget* waitingView() const { return m_waitingView; }

    bool isAutomaticSignInOn() const { return m_automaticSignIn; }
    bool isSigningIn() const { return m_signingIn; }
    bool isPasswordVisible() const { return m_passwordVisible; }
    const std::optional<QString>& errorText() const { return m_errorText; }

    // True while the page is on its navigator's stack (or, without a navigator, visible).
    bool isShown() const;

Q_SIGNALS:
    // The two automatic paths have run (whatever their outcome).
    void automaticSignInFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static void runForcedIdSignIn(QPointer<LoginPage> page);
    static QCoro::Task<> runAutomaticSignIn(QPointer<LoginPage> page, int timeoutMs);
    QCoro::Task<> signInWithForm();
    void runSignInNavigation();
    Navigator* owningNavigator() const;

    void setAutomaticSignIn(bool on);
    void setSigningIn(bool on);
    void setErrorText(std::optional<QString> text);
    void setPasswordVisible(bool visible);

    QWidget* buildForm(QWidget* parent);
    QWidget* buildWaitingView(QWidget* parent);

    LoginPageOptions m_options;
    bool m_started = false;
    bool m_automaticSignIn = false;
    bool m_signingIn = false;
    bool m_passwordVisible = false;
    std::optional<QString> m_errorText;

    QWidget* m_column = nullptr;
    QWidget* m_formView = nullptr;
    QWidget* m_waitingView = nullptr;
    QLineEdit* m_emailField = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QAction* m_passwordVisibilityAction = nullptr;
    QWidget* m_errorBox = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_signInButton = nullptr;
    ProgressRing* m_buttonProgress = nullptr;
    QLabel* m_versionLabel = nullptr;
};

} // namespace orvanta
