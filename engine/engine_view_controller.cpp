/*
 * Loads the application library, calls its entry with this view as the AppHost and shows the root
 * view it receives. Startup advances in event-loop turns: the constructor queues startApp,
 * setRootView queues an offscreen render for a hidden window, and the first paint seen by
 * eventFilter queues the post-frame callbacks. m_firstFrameDrawn turns true once and decides
 * whether a new callback is stored or queued at once. A failed load ends startup and leaves its
 * text in m_loadError.
 */
#include "engine/engine_view_controller.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QStackedLayout>
#include <QTimer>

namespace orvanta {

EngineViewController::EngineViewController(Settings settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
    , m_layout(new QStackedLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    QTimer::singleShot(0, this, &EngineViewController::startApp);
}

EngineViewController::~EngineViewController() = default;

void EngineViewController::startApp()
{
    QString path = m_settings.appLibraryPath;
    if (path.isEmpty()) {
        // Never from the working directory or the library search path: only beside us.
        path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libApp.so"));
    }
    // QLibrary does not unload in its destructor, so App's code stays loaded after this view is
    // gone.
    m_library.setFileName(path);
    if (!m_library.load()) {
        m_loadError = m_library.errorString();
        qCritical().noquote() << "Cannot load the application logic:" << m_loadError;
        return;
    }
    auto entry = reinterpret_cast<OrvantaAppMainFn>(m_library.resolve(ORVANTA_APP_MAIN_SYMBOL));
    if (!entry) {
        m_loadError = m_library.errorString();
        qCritical().noquote() << "The application logic has no entry:" << m_loadError;
        return;
    }
    entry(this);
}

void EngineViewController::setRootView(QWidget* rootView)
{
    // The QPointer reads null if the old view was deleted elsewhere. deleteLater lets a view that
    // is replaced from its own event handler finish that handler first.
    if (m_rootView) {
        m_layout->removeWidget(m_rootView);
        m_rootView->deleteLater();
    }
    m_rootView = rootView;
    rootView->setParent(this);
    m_layout->addWidget(rootView);
    rootView->installEventFilter(this);
    // A hidden window draws nothing: render the first frame offscreen so that the post-frame
    // work (which shows the window) can run.
    QTimer::singleShot(0, this, [this]() {
        // Checked when the timer fires, because the window may have been shown or painted
        // meanwhile. grab() sends a paint event, so the filter sees it like an ordinary one.
        if (!m_firstFrameDrawn && m_rootView && !window()->isVisible()) {
            m_rootView->ensurePolished();
            (void)m_rootView->grab();
        }
    });
}

void EngineViewController::addPostFrameCallback(std::function<void()> callback)
{
    if (m_firstFrameDrawn) {
        QTimer::singleShot(0, this, std::move(callback));
        return;
    }
    m_postFrameCallbacks.push_back(std::move(callback));
}

bool EngineViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_rootView && event->type() == QEvent::Paint && !m_firstFrameDrawn) {
        m_firstFrameDrawn = true;
        // After the paint has completed.
        QTimer::singleShot(0, this, &EngineViewController::runPostFrameCallbacks);
    }
    return QWidget::eventFilter(watched, event);
}

void EngineViewController::runPostFrameCallbacks()
{
    auto callbacks = std::move(m_postFrameCallbacks);
    m_postFrameCallbacks.clear();
    // The flag is already true, so a callback that registers another has it queued for a later
    // turn instead of growing a list.
    for (auto& callback : callbacks) {
        callback();
    }
    Q_EMIT firstFrameDrawn();
}

} // namespace orvanta
