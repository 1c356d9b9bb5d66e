/*
 * Finds the practice server, by a network search or from a typed address, and moves on to the home
 * page once it has answered. Both ways meet in checkServerIp, which validates the address, asks
 * for its status, waits for the automatic sign-in, stores the host, announces the user and calls
 * navigateToApp. The state lives in a few plain fields from which render derives the widgets. The
 * work runs in coroutines that can outlive the page, so after a wait they consult a QPointer, and
 * mostly isShown too, before touching it.
 */
#include "src/features/api_server/presentation/pages/search_server_page.h"

#include "platform/async/fire_and_forget.h"
#include "platform/async/stack_trace.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/wheel_scrolls_page.h"
#include "src/app/page_factories.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/app_support_more_menu_button.h"
#include "src/core/presentation/error_display_helper.h"
#include "src/features/api_server/application/user_announcement.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/api_server/domain/usecases/discover_server_use_case.h"
#include "src/features/api_server/presentation/utils/run_access_gate_once_after_sign_in.h"
#include "src/features/api_server/presentation/utils/server_address_check.h"
#include "src/features/api_server/presentation/widgets/circular_progress_indicator.h"
#include "src/features/api_server/presentation/widgets/manual_ip_dialog.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace orvanta {

namespace {
const QString kOutlinedButtonStyle = QStringLiteral(
    "QPushButton { background: transparent; color: #1565A0; border: 1px solid #74777F; "
    "border-radius: 20px; padding: 10px 24px; min-height: 20px; font-weight: 600; }"
    " QPushButton:hover { background: #E8F0F8; }"
    " QPushButton:disabled { color: #9E9E9E; border-color: #D6D6D6; }");

Navigator* navigatorOf(const QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w)) {
            return navigator;
        }
    }
    return nullptr;
}

// Drops the route's QVariant result, which leaves a task without a value for fireAndForget. The
// route is taken by value so that it lives in this coroutine's frame.
QCoro::Task<> awaitRoute(QCoro::Task<QVariant> route)
{
    co_await route;
}

std::shared_ptr<ILogRepository> logRepository()
{
    return sl().get<ILogRepository>();
}
} // namespace

// m_searching starts out true, so the first render already shows the search view. The queued call
// goes straight to discoverServerIpAsync because searchAgain would return while m_searching is
// set; it is dropped if the page is destroyed first.
SearchServerPage::SearchServerPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchServerPage"));
    setAutoFillBackground(true);
    buildUi();
    render();
    // The search starts once the page has taken its place.
    QTimer::singleShot(0, this, [this]() { fireAndForget(discoverServerIpAsync()); });
}

SearchServerPage::~SearchServerPage() = default;

ManualIpDialog* SearchServerPage::manualIpDialog() const
{
    return m_dialog.data();
}

// Must run before the first render, which uses the member widgets without a null check.
void SearchServerPage::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // A transparent, flat app bar whose only action is the support menu.
    auto* appBar = new QWidget(this);
    appBar->setObjectName(QStringLiteral("SearchServerAppBar"));
    appBar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(appBar);
    barLayout->setContentsMargins(8, 0, 0, 0);
    barLayout->addStretch(1);
    barLayout->addWidget(new AppSupportMoreMenuButton(appBar));
    layout->addWidget(appBar);

    auto* scroll = new QScrollArea(this);
    letWheelScrollPage(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("SearchServerBody"));
    // Centred both ways when it fits: stretches around a column that grows up to 400 px.
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    auto* row = new QHBoxLayout();
    auto* column = new QWidget(body);
    column->setObjectName(QStringLiteral("SearchServerColumn"));
    column->setMaximumWidth(kMaxContentWidthPx);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    row->addStretch(1);
    // A factor of 1000 against 1 on either side gives the column nearly the whole row until it
    // reaches its maximum; beyond that the outer stretches share the rest, about 300 px each in a
    // 1000 px row.
    row->addWidget(column, 1000);
    row->addStretch(1);
    bodyLayout->addStretch(1);
    bodyLayout->addLayout(row);
    bodyLayout->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // The search view.
    m_searchView = new QWidget(column);
    auto* search = new QVBoxLayout(m_searchView);
    search->setContentsMargins(0, 0, 0, 0);
    search->setSpacing(16);
    search->addWidget(new CircularProgressIndicator(24, AppThemeData::primary(), m_searchView), 0,
                      Qt::AlignHCenter);
    m_progressLabel = new QLabel(m_searchView);
    m_progressLabel->setObjectName(QStringLiteral("SearchProgressText"));
    m_progressLabel->setAlignment(Qt::AlignCenter);
    QFont smallFont = m_progressLabel->font();
    smallFont.setPixelSize(12);
    m_progressLabel->setFont(smallFont);
    m_progressLabel->setStyleSheet(QStringLiteral("color: #5F6368;"));
    search->addWidget(m_progressLabel);
    m_progressBar = new QProgressBar(m_searchView);
    m_progressBar->setObjectName(QStringLiteral("SearchProgressBar"));
    m_progressBar->setFixedSize(200, 4);
    // Thousandths give the bar finer steps than whole percents: 37 of 254 sets it to 146.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setStyleSheet(
        QStringLiteral("QProgressBar { background: #D3E3F1; border: none; border-radius: 2px; }"
                       " QProgressBar::chunk { background: #1565A0; border-radius: 2px; }"));
    search->addWidget(m_progressBar, 0, Qt::AlignHCenter);
    m_searchingLabel = new QLabel(kSearchingText, m_searchView);
    m_searchingLabel->setObjectName(QStringLiteral("SearchingText"));
    m_searchingLabel->setAlignment(Qt::AlignCenter);
    m_searchingLabel->setWordWrap(true);
    search->addWidget(m_searchingLabel);
    columnLayout->addWidget(m_searchView);

    // The result view.
    m_resultView = new QWidget(column);
    auto* result = new QVBoxLayout(m_resultView);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(16);
    auto* icon = new QLabel(m_resultView);
    icon->setObjectName(QStringLiteral("SearchOffIcon"));
    icon->setPixmap(
        MaterialIcons::pixmap(QStringLiteral("search_off"), 96, AppThemeData::outline()));
    icon->setAlignment(Qt::AlignCenter);
    result->addWidget(icon);
    m_resultLabel = new QLabel(m_resultView);
    m_resultLabel->setObjectName(QStringLiteral("SearchResultText"));
    m_resultLabel->setAlignment(Qt::AlignCenter);
    m_resultLabel->setWordWrap(true);
    // The text can hold a typed address and an error message, so it is taken literally and not as
    // rich text.
    m_resultLabel->setTextFormat(Qt::PlainText);
    m_resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result->addWidget(m_resultLabel);
    result->addSpacing(8);
    m_manualIpButton = new QPushButton(kManualIpButtonText, m_resultView);
    m_manualIpButton->setObjectName(QStringLiteral("ManualIpButton"));
    m_manualIpButton->setIcon(
        MaterialIcons::icon(QStringLiteral("edit"), 18, AppThemeData::primary()));
    m_manualIpButton->setStyleSheet(kOutlinedButtonStyle);
    m_manualIpButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_manualIpButton->setCursor(Qt::PointingHandCursor);
    result->addWidget(m_manualIpButton);
    m_searchAgainButton = new QPushButton(kSearchAgainButtonText, m_resultView);
    m_searchAgainButton->setObjectName(QStringLiteral("SearchAgainButton"));
    m_searchAgainButton->setStyleSheet(kOutlinedButtonStyle);
    m_searchAgainButton->setCursor(Qt::PointingHandCursor);
    result->addWidget(m_searchAgainButton, 0, Qt::AlignHCenter);
    columnLayout->addWidget(m_resultView);

    connect(m_manualIpButton, &QPushButton::clicked, this, [this]() { showManualIpDialog(); });
    connect(m_searchAgainButton, &QPushButton::clicked, this, &SearchServerPage::searchAgain);
}

// The early return also keeps the division defined. The cast comes before the division, so 37 of
// 254 gives 14.57 and reads 15 %; a count beyond the total, such as 260 of 254, is held at 100 %.
QString SearchServerPage::progressText(int done, int total)
{
    if (total <= 0) {
        return kAnalysingText;
    }
    const double percent = std::clamp(static_cast<double>(done) / total * 100.0, 0.0, 100.0);
    return QString::number(std::lround(percent)) + QStringLiteral(" %");
}

QString SearchServerPage::shownAddress(const QString& typed)
{
    if (typed.size() <= kMaxShownAddressChars) {
        return typed;
    }
    // One place is kept for the ellipsis: a text of 45 characters becomes its first 39 plus the
    // ellipsis, 40 in all.
    return typed.left(kMaxShownAddressChars - 1) + QChar(0x2026);
}

// Brings the widgets in line with the state fields and emits stateChanged, even when nothing has
// changed. It does not check isShown itself; callers coming back from a wait do that first.
void SearchServerPage::render()
{
    m_searchView->setVisible(m_searching);
    m_resultView->setVisible(!m_searching);
    // Once the server has answered, the search is over: only the wait for the sign-in is left.
    m_searchingLabel->setText(m_waitingForSignIn ? kSigningInText : kSearchingText);
    m_progressLabel->setVisible(!m_waitingForSignIn);
    m_progressLabel->setText(progressText(m_done, m_total));
    m_progressBar->setVisible(m_total > 0 && !m_waitingForSignIn);
    if (m_total > 0) {
        const double fraction = std::clamp(static_cast<double>(m_done) / m_total, 0.0, 1.0);
        m_progressBar->setValue(static_cast<int>(std::lround(fraction * 1000.0)));
    }
    if (m_errorText) {
        m_resultLabel->setText(*m_errorText);
        m_resultLabel->setStyleSheet(
            QStringLiteral("color: %1;").arg(AppThemeData::error().name()));
    } else {
        m_resultLabel->setText(kServerNotFoundText);
        m_resultLabel->setStyleSheet(
            QStringLiteral("color: %1;").arg(AppThemeData::onSurface().name()));
    }
    m_manualIpButton->setEnabled(!m_checking);
    Q_EMIT stateChanged();
}

// Tells the coroutines whether the page may still be updated or navigated from. m_navigated
// answers first, since the hand-over sets it before the stack is replaced. A page with no
// Navigator above it counts as shown.
bool SearchServerPage::isShown() const
{
    if (m_navigated) {
        return false;
    }
    // Off the navigator's stack (a sign-out replaced it) counts as gone even before deletion.
    if (Navigator* navigator = navigatorOf(this)) {
        return navigator->pages().contains(const_cast<SearchServerPage*>(this));
    }
    return true;
}

void SearchServerPage::searchAgain()
{
    // The search coroutine sets m_searching before its first wait, so a second click finds it set
    // and starts nothing.
    if (m_searching) {
        return;
    }
    fireAndForget(discoverServerIpAsync());
}

// Resets the state, runs the discovery and passes a found address to checkServerIp. m_searching is
// not cleared on success, so the search view remains until the home page takes over.
QCoro::Task<> SearchServerPage::discoverServerIpAsync()
{
    QPointer<SearchServerPage> self(this);
    m_searching = true;
    m_errorText.reset();
    m_done = 0;
    m_total = 0;
    render();

    std::exception_ptr failure;
    try {
        // The use case may report progress after the page is gone, so the callback holds a
        // QPointer and not this.
        auto onProgress = [self](int done, int total) {
            if (!self || !self->isShown()) {
                return;
            }
            self->m_done = done;
            self->m_total = total;
            self->render();
        };
        const std::shared_ptr<DiscoverServerUseCase> discover = sl().get<DiscoverServerUseCase>();
        QCoro::Task<std::optional<QString>> discovery = discover->execute(onProgress);
        const std::optional<QString> found = co_await discovery;
        // A search without a result is turned into an exception so that it shares the failure path
        // below. This text goes to the log; the page shows kDiscoveryFailedText.
        if (!found) {
            throw std::runtime_error(kNotFoundFailure.toStdString());
        }
        // The wait may have outlived the page. One that is alive but off the stack is turned away
        // by checkServerIp itself.
        if (!self) {
            co_return;
        }
        // Searching stays on: the search view keeps its last progress during the check.
        QCoro::Task<> check = self->checkServerIp(*found);
        co_await check;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    logRepository()->logException(
        QStringLiteral("An error occurred discovering the server IP address"), failure,
        currentStackTrace());
    if (!self || !self->isShown()) {
        co_return;
    }
    m_searching = false;
    m_errorText = kDiscoveryFailedText;
    render();
}

// Takes one address through the whole hand-over, for the search and the dialog alike, and turns a
// failure into m_errorText. The address comes by value because the coroutine may still need it
// when the caller's string is gone.
QCoro::Task<> SearchServerPage::checkServerIp(QString ip)
{
    QPointer<SearchServerPage> self(this);
    if (!isShown()) {
        co_return;
    }
    m_checking = true;
    m_errorText.reset();
    render();

    std::exception_ptr failure;
    try {
        // Nothing is sent to, or stored for, a text that is no address.
        const QString host = ServerAddressCheck::hostForAddress(ip);
        const std::shared_ptr<IApiServerRepository> repository = sl().get<IApiServerRepository>();
        QCoro::Task<StatusModel> status = repository->getStatusWithIp(host);
        // The status itself is dropped; what counts is that the call came back without throwing.
        co_await status;
        // The automatic sign-in may still put the remembered cloud user in the place of a
        // forced id: nothing reaches the server (the announcement, the WebSocket channel that
        // opens once the address is known, the home page's lists) before the id is settled.
        // While it waits, the page says so.
        if (sl().isRegistered<CurrentUserService>()) {
            const std::shared_ptr<CurrentUserService> currentUser = sl().get<CurrentUserService>();
            // This only selects the text on the page; the wait below is made either way. The page
            // may be gone when it ends, hence the second test of self.
            if (currentUser->isAutomaticSignInRunning() && self && self->isShown()) {
                self->m_waitingForSignIn = true;
                self->render();
            }
            QCoro::Task<> settled = currentUser->waitForAutomaticSignIn();
            co_await settled;
            if (self) {
                self->m_waitingForSignIn = false;
            }
        }
        // Storing the host lets the WebSocket sync manager see a new address on its next tick and
        // connect, so this must stay after the wait for the sign-in.
        sl().get<ApiServerConfig>()->setServerIp(host);

        QCoro::Task<> announce = announceCurrentUser();
        co_await announce;

        // Only the navigation depends on the page still being shown. If no navigator is found, its
        // exception lands in the catch below.
        if (self && self->isShown()) {
            self->navigateToApp();
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        logRepository()->logException(
            QStringLiteral("An error occurred checking the server IP address (") + ip +
                QLatin1Char(')'),
            failure, currentStackTrace());
        if (self && self->isShown()) {
            // Clearing m_searching brings up the result view when the address came from the
            // search. The message quotes the text as given, shortened, and not the bracketed host.
            m_searching = false;
            m_checking = false;
            m_errorText = QStringLiteral("Erreur lors de la vérification de l'adresse IP ") +
                          shownAddress(ip) + QStringLiteral(":\n") +
                          ErrorDisplayHelper::getErrorMessage(failure);
        }
    }
    // After a successful hand-over isShown is false, because navigateToApp has set m_navigated, so
    // this takes effect only after a failure.
    if (self && self->isShown()) {
        m_checking = false;
        render();
    }
}

// Opens a fresh dialog and returns it, or null while a check is running. open does not block, so
// the outcome arrives through the signals connected here.
ManualIpDialog* SearchServerPage::showManualIpDialog()
{
    if (m_checking) {
        return nullptr;
    }
    if (m_dialog) {
        m_dialog->deleteLater();
    }
    auto* dialog = new ManualIpDialog(this);
    m_dialog = dialog;
    QPointer<ManualIpDialog> guard(dialog);
    connect(dialog, &ManualIpDialog::verifyRequested, this, [this, guard](const QString& text) {
        if (!guard) {
            return;
        }
        // Marked before the check starts: the coroutine runs at once up to its first wait, and a
        // bad text such as 10.1.1 can fail and close the dialog before fireAndForget returns.
        guard->setChecking(true);
        fireAndForget(checkServerIpFromDialog(guard, text));
    });
    // No caller waits for the dialog, so it schedules its own deletion once finished; m_dialog, a
    // QPointer, then turns null.
    connect(dialog, &QDialog::finished, dialog, [guard]() {
        if (guard) {
            guard->hide();
            guard->deleteLater();
        }
    });
    dialog->open();
    return dialog;
}

// Closes the dialog whatever the check's result; an error is then read on the page. A dialog the
// user has already closed is left alone, while its check runs on.
QCoro::Task<> SearchServerPage::checkServerIpFromDialog(QPointer<ManualIpDialog> dialog, QString ip)
{
    QPointer<SearchServerPage> self(this);
    try {
        QCoro::Task<> check = checkServerIp(ip);
        co_await check;
    } catch (...) {
        // The check handles its own failures; whatever escapes it still closes the dialog.
        if (dialog && dialog->isVisible()) {
            dialog->reject();
        }
        throw;
    }
    if (self && dialog && dialog->isVisible()) {
        dialog->reject();
    }
}

void SearchServerPage::navigateToApp()
{
    Navigator* navigator = navigatorOf(this);
    if (!navigator) {
        throw std::logic_error("The server search page is not on a navigator");
    }
    // Set before the stack changes, so that isShown already answers false to whatever runs during
    // the swap.
    m_navigated = true;
    QWidget* home = createHomePage(navigator);
    fireAndForget(awaitRoute(navigator->pushAndRemoveUntil(home, RouteTransition::Fade,
                                                           [](QWidget*) { return false; })));
    Q_EMIT navigatedToHome();
    runAccessGateOnceAfterSignIn();
}

} // namespace orvanta
