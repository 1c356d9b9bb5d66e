/*
 * Builds the patient page and runs its work from construction to pop. The constructor makes the
 * patient current, stacks the app bar, body and bottom bar, and routes the bar's signals to pop,
 * edit and delete. The first show finds the navigator, whose pop signal later triggers the closing
 * work; the first paint schedules the opened notice, followed by the picture reload. Coroutines
 * that need the page after a wait hold a QPointer and test it first, because the page can be
 * destroyed meanwhile. The media hooks are one store shared by all pages.
 */
#include "src/features/patient/presentation/pages/patient_detail_page.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/focus_ring.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/failure_toast.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/home/presentation/utils/home_navigation.h"
#include "src/features/home/presentation/widgets/info_bottom_bar.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/providers/media_selection_provider.h"
#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/domain/usecases/notify_patient_closed_use_case.h"
#include "src/features/patient/domain/usecases/notify_patient_opened_use_case.h"
#include "src/features/patient/presentation/controllers/patient_controller.h"
#include "src/features/patient/presentation/pages/mobile_media_upload_fab.h"
#include "src/features/patient/presentation/pages/patient_detail_app_bar.h"

#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {
// The static is built at the first call and handed out by reference, so the setter and the getter
// work on the same object.
PatientPageMediaHooks& hookStore()
{
    static PatientPageMediaHooks hooks;
    return hooks;
}

// Writes nothing when no log repository is registered, so a caller's catch block can end quietly
// either way.
void logError(const QString& message, std::exception_ptr error)
{
    if (sl().isRegistered<ILogRepository>()) {
        sl().get<ILogRepository>()->logError(message, error);
    }
}
} // namespace

// Replaces the whole set: a hook left empty in the argument becomes empty in the store. A page
// already built keeps its body, while the comparison hook is looked up again at the pop.
void PatientDetailPage::setMediaHooks(PatientPageMediaHooks hooks)
{
    hookStore() = std::move(hooks);
}

const PatientPageMediaHooks& PatientDetailPage::mediaHooks()
{
    return hookStore();
}

PatientDetailPage::PatientDetailPage(const PatientEntity& patient, QWidget* parent)
    : QWidget(parent)
    , m_patient(patient)
{
    setObjectName(QStringLiteral("PatientDetailPage"));
    setAutoFillBackground(true);
    // The control that Tab reaches is ringed.
    showFocusRingIn(this);

    // Before the first frame: a camera picture filed while the page opens goes to this patient.
    sl().get<PatientCurrentController>()->setCurrentPatient(m_patient, AppScope::instance());

    const PatientPageMediaHooks& hooks = mediaHooks();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_appBar = new PatientDetailAppBar(m_patient, hooks, this);
    layout->addWidget(m_appBar);
    // An empty std::function tests false and would throw if called, so a plain widget takes the
    // body's place and the layout keeps its shape.
    if (hooks.mediaListSection) {
        m_mediaListPlace = hooks.mediaListSection(m_patient, this);
    } else {
        m_mediaListPlace = new QWidget(this);
    }
    m_mediaListPlace->setObjectName(QStringLiteral("MediaListSectionPlace"));
    // The stretch of 1 gives the body the spare height; the two bars are added with none.
    layout->addWidget(m_mediaListPlace, 1);
    m_bottomBar = new InfoBottomBar(this);
    layout->addWidget(m_bottomBar);
    // Left out of the layout, so the button takes no height from the body.
    m_fab = new MobileMediaUploadFab(m_patient, this);

    // The navigator is still null here; the lambda reads the member when the signal arrives, after
    // a show has set it.
    connect(m_appBar, &PatientDetailAppBar::backRequested, this, [this]() {
        if (m_navigator) {
            m_navigator->pop();
        }
    });
    connect(m_appBar, &PatientDetailAppBar::editRequested, this,
            [this]() { fireAndForget(edit()); });
    connect(m_appBar, &PatientDetailAppBar::deleteRequested, this,
            [this]() { fireAndForget(deletePatient()); });
}

PatientDetailPage::~PatientDetailPage() = default;

void PatientDetailPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Looked up at show rather than in the constructor, and a page can be shown many times: the
    // null test keeps a second show from connecting again, which would run the handler twice per
    // pop.
    if (!m_navigator) {
        m_navigator = navigatorOf(this);
        if (m_navigator) {
            // The signal carries the popped page, so pops of other pages are filtered out here.
            connect(m_navigator, &Navigator::pagePopped, this, [this](QWidget* page) {
                if (page == this) {
                    onPopped();
                }
            });
        }
    }
}

void PatientDetailPage::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_firstFrameDone) {
        return;
    }
    // Set before the timer is queued, so later repaints cannot schedule the work again.
    m_firstFrameDone = true;
    // Once this frame is out.
    QPointer<PatientDetailPage> self(this);
    const PatientEntity patient = m_patient;
    // A zero timer fires once control is back in the event loop. With the page as its context, it
    // is dropped if the page is destroyed before then.
    QTimer::singleShot(0, this,
                       [self, patient]() { fireAndForget(afterFirstFrame(self, patient)); });
}

// Static, with its arguments held by value in the coroutine: once started, the opened notice can
// finish even if the page goes away during the wait.
QCoro::Task<> PatientDetailPage::afterFirstFrame(QPointer<PatientDetailPage> page,
                                                 PatientEntity patient)
{
    try {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        const auto notifyOpened = sl().get<NotifyPatientOpenedUseCase>();
        QCoro::Task<> opened = notifyOpened->execute(patient.id, userId);
        co_await opened;
    } catch (...) {
        // A failed notice is only logged, and the picture reload below still runs.
        logError(kOpenedFailureLog, std::current_exception());
    }
    if (!page) {
        co_return;
    }
    const QString patientId = patient.id;
    QCoro::Task<> reload = runShowingFailure(page, [patientId]() {
        return AppScope::instance().read(mediaListNotifierProvider(), patientId)->refresh();
    });
    co_await reload;
}

void PatientDetailPage::onPopped()
{
    // The closing work runs at most once per page, even if the pop is reported again.
    if (m_closed) {
        return;
    }
    m_closed = true;
    AppScope& scope = AppScope::instance();
    const auto selection = scope.read(mediaSelectionNotifierProvider());
    // The toggle flips the mode, so it is called only while the mode is on; otherwise it would
    // switch selection on for the next page.
    if (selection->state().isSelectionMode) {
        selection->clearSelection();
        selection->toggleSelectionMode();
    }
    if (const auto& clearComparison = mediaHooks().clearComparisonSet) {
        clearComparison();
    }
    sl().get<PatientCurrentController>()->resetCurrentPatient(scope);
    // Not awaited: the task is static and uses nothing of the page, so it may end after the page
    // is destroyed.
    fireAndForget(notifyClosed());
}

QCoro::Task<> PatientDetailPage::notifyClosed()
{
    try {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        const auto notifyClosed = sl().get<NotifyPatientClosedUseCase>();
        QCoro::Task<> closed = notifyClosed->execute(userId);
        co_await closed;
    } catch (...) {
        logError(kClosedFailureLog, std::current_exception());
    }
}

QCoro::Task<> PatientDetailPage::edit()
{
    QPointer<PatientDetailPage> self(this);
    const PatientEntity patient = m_patient;
    // The lambda only forwards its captures; editFlow copies them into its own coroutine, so they
    // need not outlive the call.
    QCoro::Task<> run = runShowingFailure(
        this, [self, patient]() -> QCoro::Task<> { return editFlow(self, patient); });
    co_await run;
}

// Catches nothing itself: a failure travels to the runner in edit(), which shows it.
QCoro::Task<> PatientDetailPage::editFlow(QPointer<PatientDetailPage> page, PatientEntity patient)
{
    const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
    const auto controller = sl().get<PatientController>();
    // The list and the current patient follow the edit through the service; the page's copy
    // follows it here.
    QCoro::Task<std::optional<PatientEntity>> flow =
        controller->editPatientWithDialog(page, patient, AppScope::instance(), userId);
    const std::optional<PatientEntity> updated = co_await flow;
    // No value means no edited patient came back, and the page may have closed during the dialog;
    // in both cases nothing is changed.
    if (updated && page) {
        page->setPatient(*updated);
    }
}

// The page's copy, the bar and the button are updated before the signal, so a listener finds all
// three in agreement.
void PatientDetailPage::setPatient(const PatientEntity& patient)
{
    m_patient = patient;
    m_appBar->setPatient(m_patient);
    m_fab->setPatient(m_patient);
    Q_EMIT patientChanged(m_patient);
}

QCoro::Task<> PatientDetailPage::deletePatient()
{
    QPointer<PatientDetailPage> self(this);
    // Kept for after the try block, so that success and failure both pass the same check on the
    // page first.
    std::exception_ptr failure;
    bool deleted = false;
    try {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        const auto controller = sl().get<PatientController>();
        QCoro::Task<bool> flow = controller->deletePatientWithConfirmation(
            this, m_patient, AppScope::instance(), userId);
        deleted = co_await flow;
    } catch (...) {
        failure = std::current_exception();
    }
    // After the wait the page may be destroyed or hidden. The pop below names no page, so it must
    // run only while this one is showing; the toast is skipped as well.
    if (!self || !self->isVisible()) {
        co_return;
    }
    if (failure) {
        // A result of false without a failure reaches neither branch, and the page stays open.
        SnackbarController::showErrorSnackbar(self, failure);
    } else if (deleted && self->m_navigator) {
        self->m_navigator->pop();
    }
}

} // namespace orvanta
