/*
 * Shows the sign-in page and leads through three ways in: a forced user id, the saved token, and
 * the form. The first show schedules the forced id and then the automatic attempt, while the form
 * starts from its button or the Enter key. Each way that succeeds ends in runSignInNavigation(),
 * which replaces the navigator's stack. The page can disappear during a wait, so the coroutines
 * hold it through a QPointer and check isShown() before touching it. setAutomaticSignIn(),
 * setSigningIn() and setErrorText() keep the flags and the widgets in step.
 */
#include "src/features/auth/presentation/pages/login_page.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/app_config.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/wheel_scrolls_page.h"
#include "src/app/main_app.h"
#include "src/app/page_factories.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/core/services/version_service.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/domain/repositories/i_auth_repository.h"
#include "src/features/auth/domain/usecases/get_forced_user_id_use_case.h"
#include "src/features/auth/domain/usecases/login_use_case.h"
#include "src/features/auth/domain/usecases/login_with_saved_token_use_case.h"
#include "src/features/auth/domain/utils/auth_error_utility.h"
#include "src/features/auth/presentation/utils/task_timeout.h"
#include "src/features/auth/presentation/widgets/app_icon_avatar.h"
#include "src/features/auth/presentation/widgets/progress_ring.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace orvanta {

namespace {

const QColor kBlueGrey = QColor::fromRgb(0x60, 0x7D, 0x8B);
constexpr int kFieldIconSizePx = 22;

// Marks an automatic sign-in as running for as long as it lives.
class AutomaticSignInMark {
public:
    AutomaticSignInMark() = default;
    // Not copyable, because each copy would call endAutomaticSignIn() again for a single begin.
    AutomaticSignInMark(const AutomaticSignInMark&) = delete;
    AutomaticSignInMark& operator=(const AutomaticSignInMark&) = delete;
    ~AutomaticSignInMark()
    {
        // Null when mark() was never reached, for instance when a service lookup threw first;
        // there is then nothing to end.
        if (m_service) {
            m_service->endAutomaticSignIn();
        }
    }

    void mark(std::shared_ptr<CurrentUserService> service)
    {
        // Meant for one call per object: a second one would replace the held service without
        // ending the first mark.
        m_service = std::move(service);
        m_service->beginAutomaticSignIn();
    }

private:
    std::shared_ptr<CurrentUserService> m_service;
};

// Qt does not apply style sheet rules that select on a dynamic property again when that property
// changes; unpolishing and polishing the widget makes it do so.
void restyle(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QLabel* fieldCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("FieldCaption"));
    return label;
}

} // namespace

LoginPage::LoginPage(QWidget* parent, LoginPageOptions options)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("LoginPage"));
    // It shows nothing of any user: a gate page steps aside while it is current, so that a
    // sign-out from a gate page ends on this page (AccessGateOverlay::kOpenToAllProperty).
    setProperty("accessGateOpenToAll", true);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, AppThemeData::pageBackground());
    setPalette(background);
    // The selectors match the object names given to the widgets below, so renaming one there drops
    // its style here. The colours fill %1, %2 and %3 in the order of the arguments; kBlueGrey, for
    // example, arrives as "#607d8b".
    setStyleSheet(
        QStringLiteral(
            "QLabel#LoginTitle { color: %1; font-size: 32px; }"
            "QLabel#FieldCaption { color: #44474F; font-size: 13px; }"
            "QLabel#WaitingText { color: %1; font-size: 14px; }"
            "QLabel#LoginError { color: %2; font-size: 14px; }"
            "QLabel#VersionText { color: %3; font-size: 12px; }"
            "QLineEdit { font-size: 15px; min-height: 24px; }"
            "QLineEdit:disabled { color: #8E9099; background: #F1F1F4; border-color: #C4C6D0; }"
            "QPushButton#SignInButton { font-size: 15px; font-weight: 600; min-height: 28px; }")
            .arg(AppThemeData::onSurface().name(), AppThemeData::error().name(), kBlueGrey.name()));

    auto* scroll = new QScrollArea(this);
    letWheelScrollPage(scroll);
    scroll->setObjectName(QStringLiteral("LoginScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The canvas follows the viewport: with room to spare, its two stretches centre the column
    // vertically, and in a window too low for the column the page scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);

    auto* canvas = new QWidget(scroll);
    canvas->setObjectName(QStringLiteral("LoginCanvas"));
    canvas->setAutoFillBackground(false);
    scroll->setWidget(canvas);

    auto* column = new QWidget(canvas);
    column->setObjectName(QStringLiteral("LoginColumn"));
    // The width is not left to the layout but set in resizeEvent(); the height does not grow
    // beyond what the content asks for.
    column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    m_column = column;

    auto* canvasLayout = new QVBoxLayout(canvas);
    canvasLayout->setContentsMargins(kEdgeMarginPx, kEdgeMarginPx, kEdgeMarginPx, kEdgeMarginPx);
    canvasLayout->addStretch(1);
    canvasLayout->addWidget(column, 0, Qt::AlignHCenter);
    canvasLayout->addStretch(1);

    auto* avatar = new AppIconAvatar(kAvatarRadiusPx, AppThemeData::primary(), column);
    auto* title = new QLabel(QStringLiteral("Orvanta"), column);
    title->setObjectName(QStringLiteral("LoginTitle"));
    title->setAlignment(Qt::AlignCenter);

    // One of the two in place of the other; the column takes the size of the one shown.
    m_formView = buildForm(column);
    m_waitingView = buildWaitingView(column);
    // Matches m_automaticSignIn, which starts as false: the form is in place until an automatic
    // path calls setAutomaticSignIn(true).
    m_waitingView->hide();

    QString version;
    // Without a registered VersionService the page still opens, and the label shows "Version "
    // with nothing after it.
    if (sl().isRegistered<VersionService>()) {
        version = sl().get<VersionService>()->version();
    }
    m_versionLabel = new QLabel(QStringLiteral("Version ") + version, column);
    m_versionLabel->setObjectName(QStringLiteral("VersionText"));
    m_versionLabel->setAlignment(Qt::AlignCenter);

    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(avatar, 0, Qt::AlignHCenter);
    columnLayout->addSpacing(24);
    columnLayout->addWidget(title);
    columnLayout->addSpacing(32);
    columnLayout->addWidget(m_formView);
    columnLayout->addWidget(m_waitingView);
    columnLayout->addSpacing(32);
    columnLayout->addWidget(m_versionLabel);

    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(scroll);
}

QWidget* LoginPage::buildForm(QWidget* parent)
{
    auto* form = new QWidget(parent);
    form->setObjectName(QStringLiteral("LoginForm"));

    m_emailField = new QLineEdit(form);
    m_emailField->setObjectName(QStringLiteral("EmailField"));
    m_emailField->setAccessibleName(QStringLiteral("Email"));
    m_emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // Enter in the e-mail field goes on to the password while it is empty, else signs in.
    connect(m_emailField, &QLineEdit::returnPressed, this, [this]() {
        // The password field and the button are created further down in buildForm(); the lambda
        // reads the members when Enter is pressed, by which time they are set.
        if (m_passwordField->text().isEmpty()) {
            m_passwordField->setFocus(Qt::TabFocusReason);
        } else {
            m_signInButton->click();
        }
    });

    m_passwordField = new QLineEdit(form);
    m_passwordField->setObjectName(QStringLiteral("PasswordField"));
    m_passwordField->setAccessibleName(QStringLiteral("Mot de passe"));
    m_passwordField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                         Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase);
    m_passwordField->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    m_passwordVisibilityAction = m_passwordField->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_passwordVisibilityAction->setObjectName(QStringLiteral("PasswordVisibilityAction"));
    connect(m_passwordVisibilityAction, &QAction::triggered, this,
            [this]() { setPasswordVisible(!m_passwordVisible); });
    // Called once the field and its action both exist, since it sets the echo mode of one and the
    // icon of the other.
    setPasswordVisible(false);

    // The label sits in a box of its own so that the 16 px below it vanish together with the text
    // when the box is hidden.
    m_errorBox = new QWidget(form);
    m_errorBox->setObjectName(QStringLiteral("LoginErrorBox"));
    m_errorLabel = new QLabel(m_errorBox);
    m_errorLabel->setObjectName(QStringLiteral("LoginError"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    // Error texts can carry the what() of an exception; as plain text, anything in them that
    // resembles markup is shown as it is.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(0, 0, 0, 16);
    errorLayout->addWidget(m_errorLabel);
    m_errorBox->hide();

    m_signInButton = new QPushButton(QStringLiteral("Se connecter"), form);
    m_signInButton->setObjectName(QStringLiteral("SignInButton"));
    m_signInButton->setProperty("primary", true);
    m_signInButton->setAutoDefault(false);
    m_signInButton->setDefault(false);
    m_signInButton->setCursor(Qt::PointingHandCursor);
    m_signInButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The ring is a child of the button, laid out at its centre; setSigningIn() clears the
    // button's text while the ring is shown, so the two do not overlap.
    m_buttonProgress = new ProgressRing(20, 2, AppThemeData::onPrimary(), m_signInButton);
    m_buttonProgress->hide();
    auto* buttonLayout = new QHBoxLayout(m_signInButton);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(m_buttonProgress, 0, Qt::AlignCenter);
    connect(m_signInButton, &QPushButton::clicked, this, [this]() {
        // One form sign-in at a time. The coroutine is detached here, and it catches a failing
        // sign-in itself to show it on the page.
        if (!m_signingIn) {
            fireAndForget(signInWithForm());
        }
    });
    // Enter takes the same path as a mouse click, and click() does nothing while the button is
    // disabled.
    connect(m_passwordField, &QLineEdit::returnPressed, m_signInButton, &QPushButton::click);

    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(fieldCaption(QStringLiteral("Email"), form));
    layout->addSpacing(6);
    layout->addWidget(m_emailField);
    layout->addSpacing(16);
    layout->addWidget(fieldCaption(QStringLiteral("Mot de passe"), form));
    layout->addSpacing(6);
    layout->addWidget(m_passwordField);
    layout->addSpacing(16);
    layout->addWidget(m_errorBox);
    layout->addWidget(m_signInButton);
    return form;
}

// Built once and then only shown or hidden by setAutomaticSignIn(); the view has no controls, so
// an automatic attempt cannot be cancelled from it.
QWidget* LoginPage::buildWaitingView(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("LoginWaitingView"));
    auto* ring = new ProgressRing(36, 4, AppThemeData::primary(), view);
    auto* text = new QLabel(kWaitingText, view);
    text->setObjectName(QStringLiteral("WaitingText"));
    text->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 16, 0, 16);
    layout->setSpacing(16);
    layout->addWidget(ring, 0, Qt::AlignHCenter);
    layout->addWidget(text);
    return view;
}

void LoginPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // As wide as the window allows, up to the maximum.
    const int available = qMax(0, width() - 2 * kEdgeMarginPx);
    // With a 16 px margin on each side, a page 360 px wide gives a column of 328 px, and one 1000
    // px wide stops at 400 px. The qMax above keeps the width from going negative in a page
    // narrower than 32 px.
    m_column->setFixedWidth(qMin(kMaxContentWidthPx, available));
}

void LoginPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page can be shown many times, for instance when its window is restored; the automatic
    // paths start on the first show alone.
    if (m_started) {
        return;
    }
    m_started = true;
    // A configuration file that could not be used: said at once, before any sign-in fails on it.
    if (const QString problem = AppConfig::current().problem(); !problem.isEmpty()) {
        // The error box belongs to the form, so this text is out of sight while the waiting view
        // is shown and returns with the form.
        setErrorText(problem);
    }
    // After the first frame: the forced id first, then the automatic sign-in. Each runs until
    // its first wait before the next one starts.
    QPointer<LoginPage> page = this;
    const int timeoutMs = m_options.savedTokenTimeoutMs;
    // The page is the timer's context object, so the call is dropped if the page is destroyed
    // before it fires. The timeout is copied beforehand so that the lambda needs no member of the
    // page.
    QTimer::singleShot(0, this, [page, timeoutMs]() {
        // Runs to its end without waiting. The automatic attempt follows even after a forced id,
        // and sets the id again if the repository then has a current e-mail.
        runForcedIdSignIn(page);
        // The coroutine takes its values as parameters, which are copied into its frame. Captures
        // would live in the lambda object, which is gone once the timer callback returns, while
        // the coroutine may still be waiting.
        auto automatic = [](QPointer<LoginPage> target, int limitMs) -> QCoro::Task<> {
            co_await runAutomaticSignIn(target, limitMs);
            if (target) {
                // Emitted after either outcome, since runAutomaticSignIn() handles its own
                // failures, but not when the page has been destroyed.
                Q_EMIT target->automaticSignInFinished();
            }
        };
        fireAndForget(automatic(page, timeoutMs));
    });
}

void LoginPage::runForcedIdSignIn(QPointer<LoginPage> page)
{
    try {
        const std::optional<QString> forcedId =
            sl().get<GetForcedUserIdUseCase>()->getForcedUserId();
        // No forced id is the ordinary case: the page is left as it is for the automatic attempt.
        if (!forcedId) {
            return;
        }
        if (page) {
            page->setAutomaticSignIn(true);
        }
        // The id is set before the navigation, so that the next page finds it when it is built. It
        // is set even when the page is gone.
        sl().get<CurrentUserService>()->setUserId(*forcedId);
        if (page) {
            page->runSignInNavigation();
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Brings the form back so that the user can sign in by hand. When the page is no longer
        // shown, the error is dropped.
        if (page && page->isShown()) {
            page->setAutomaticSignIn(false);
            SnackbarController::showErrorSnackbar(page, error);
        }
    }
}

// Static and given a QPointer, because the page may be destroyed during the wait while the attempt
// must still finish and store the id.
QCoro::Task<> LoginPage::runAutomaticSignIn(QPointer<LoginPage> page, int timeoutMs)
{
    if (page && page->isShown()) {
        page->setAutomaticSignIn(true);
    }
    std::exception_ptr failure;
    // Declared outside the try block, so the mark lasts until the coroutine ends, through the
    // navigation or the error display, and is removed on each way out.
    AutomaticSignInMark running;
    try {
        const std::shared_ptr<LoginWithSavedTokenUseCase> savedToken =
            sl().get<LoginWithSavedTokenUseCase>();
        const std::shared_ptr<IAuthRepository> repository = sl().get<IAuthRepository>();
        const std::shared_ptr<CurrentUserService> currentUser = sl().get<CurrentUserService>();
        // Until it ends, the id held may still change: the server search waits for it.
        running.mark(currentUser);

        // Only the wait matters; the attempt's answer is not used.
        co_await withTimeout(savedToken->execute(), timeoutMs, kSavedTokenTimeoutText);

        // The current user's e-mail decides, not the attempt's answer: an attempt that answers
        // false still signs in here if the repository has an e-mail.
        const std::optional<QString> email = repository->getCurrentUserEmail();
        // No current user is not an error: the form comes back without a message.
        if (!email) {
            if (page && page->isShown()) {
                page->setAutomaticSignIn(false);
            }
            co_return;
        }
        // Held also when the page has gone in the meantime.
        currentUser->setUserId(*email);
        // False when a forced id has already replaced the stack with the next page, which keeps
        // this path from navigating a second time.
        if (page && page->isShown()) {
            page->runSignInNavigation();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached with a failure when a lookup, the attempt or the navigation threw; the form replaces
    // the waiting view before the message appears.
    if (failure && page && page->isShown()) {
        page->setAutomaticSignIn(false);
        SnackbarController::showErrorSnackbar(page, failure);
    }
}

QCoro::Task<> LoginPage::signInWithForm()
{
    // After the wait, this object may no longer exist, so the code below goes through the guarded
    // pointer and reads no member directly.
    QPointer<LoginPage> page = this;
    setSigningIn(true);
    setErrorText(std::nullopt);

    const QString email = m_emailField->text().trimmed();
    const QString password = m_passwordField->text().trimmed();
    std::optional<QString> failureText;
    bool emailAtFault = false;
    try {
        const std::shared_ptr<LoginUseCase> login = sl().get<LoginUseCase>();
        co_await login->execute(email, password);
        if (page && page->isShown()) {
            page->runSignInNavigation();
        }
    } catch (...) {
        // Text and field are both worked out inside the handler, because std::current_exception()
        // returns null once it has been left.
        failureText = AuthErrorUtility::getErrorMessage(std::current_exception());
        emailAtFault = AuthErrorUtility::concernsTheEmail(std::current_exception());
    }
    // After a successful sign-in whose navigation took the page off the stack, there is nothing to
    // restore. If no navigator was found, the visible page becomes usable again.
    if (page && page->isShown()) {
        if (failureText) {
            page->setErrorText(failureText);
        }
        // The fields are enabled before the focus is given, as a disabled widget cannot take it.
        page->setSigningIn(false);
        // Refused: the field at fault (disabled meanwhile) takes the keyboard back, its text
        // selected, so that typing it again replaces it. The e-mail field for a failure about
        // the e-mail or the account, the password field for any other.
        if (failureText) {
            // For example "user-disabled" leads to the e-mail field, "wrong-password" and
            // "network-request-failed" to the password field.
            QLineEdit* field = emailAtFault ? page->m_emailField : page->m_passwordField;
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        }
    }
}

// Looks upwards from the parent, so with nested navigators the nearest one is found; null when the
// page stands outside any navigator.
Navigator* LoginPage::owningNavigator() const
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(widget)) {
            return navigator;
        }
    }
    return nullptr;
}

bool LoginPage::isShown() const
{
    if (Navigator* navigator = owningNavigator()) {
        // Being on the stack is enough: a page covered by another one still counts as shown,
        // although isVisible() may be false for it. The const_cast only serves the search in a
        // list of non-const pointers.
        return navigator->pages().contains(const_cast<LoginPage*>(this));
    }
    return isVisible();
}

void LoginPage::runSignInNavigation()
{
    // Once one sign-in path has taken the page off the stack, a later call from another path ends
    // here.
    if (!isShown()) {
        return;
    }
    Navigator* navigator = owningNavigator();
    // Serves a page that is visible without a navigator around it; the root navigator then
    // receives the next page. If there is none either, the page stays where it is.
    if (!navigator) {
        navigator = navigatorKeyState();
    }
    if (!navigator) {
        return;
    }
    // An unset std::function tests as false, which selects the server search page. The navigator
    // is handed over as the parent of the new page.
    QWidget* next =
        m_options.nextPage ? m_options.nextPage(navigator) : createServerSearchPage(navigator);
    // The route's end is not awaited here: the server search page replaces the whole stack with
    // the home page, and it runs the access gate once at that hand-over.
    (void)navigator->pushAndRemoveUntil(next, RouteTransition::Fade,
                                        [](QWidget*) { return false; });
}

// Shows exactly one of the two views; hiding the form also hides its error box, whose text is
// kept.
void LoginPage::setAutomaticSignIn(bool on)
{
    m_automaticSignIn = on;
    m_formView->setVisible(!on);
    m_waitingView->setVisible(on);
}

// Locks the fields and the button together for the length of a form sign-in, so the texts on
// screen stay the ones that were sent. Each call with true needs a later one with false, or the
// form stays locked.
void LoginPage::setSigningIn(bool on)
{
    m_signingIn = on;
    m_emailField->setEnabled(!on);
    m_passwordField->setEnabled(!on);
    m_signInButton->setEnabled(!on);
    m_signInButton->setText(on ? QString() : QStringLiteral("Se connecter"));
    m_buttonProgress->setVisible(on);
}

void LoginPage::setErrorText(std::optional<QString> text)
{
    m_errorText = std::move(text);
    // The presence of a text decides, not its content: std::nullopt clears the error, while a
    // present but empty text would still open the box and mark the fields.
    const bool hasError = m_errorText.has_value();
    m_errorLabel->setText(m_errorText.value_or(QString()));
    m_errorBox->setVisible(hasError);
    // Both fields are marked, whichever is at fault; signInWithForm() points to the one to correct
    // by giving it the focus.
    for (QLineEdit* field : {m_emailField, m_passwordField}) {
        field->setProperty("error", hasError);
        restyle(field);
    }
}

void LoginPage::setPasswordVisible(bool visible)
{
    m_passwordVisible = visible;
    m_passwordField->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    // The icon tells the present state rather than what a click would do: "visibility" while the
    // password can be read, "visibility_off" while it is masked.
    m_passwordVisibilityAction->setIcon(MaterialIcons::icon(
        visible ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), kFieldIconSizePx,
        QColor::fromRgb(0x44, 0x47, 0x4F)));
}

} // namespace orvanta
