/*
 * Provides the action buttons of the connectivity dialogs: searching for the server, reconnecting
 * its WebSocket, and fetching gateway logs. A click marks the button as running, clears the old
 * error and starts a coroutine, which awaits the use case and puts its outcome in a label or a
 * snackbar. A dialog can close or be deleted during an await, so the coroutines hold guarded
 * pointers to their widgets and test them before touching the interface. Saving many logs also has
 * a saver object, which is stopped when the dialog finishes or the widget is destroyed.
 */
#include "src/features/connectivity/presentation/widgets/connectivity_action_views.h"

#include "src/features/api_server/application/api_server_web_socket_reconnector.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"

#include "platform/async/fire_and_forget.h"
#include "platform/async/stack_trace.h"
#include "platform/time/clock.h"
#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/error_display_helper.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/core/services/file_system_service.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/api_server/domain/usecases/discover_server_use_case.h"
#include "src/features/api_server/presentation/widgets/circular_progress_indicator.h"
#include "src/features/connectivity/domain/repositories/i_api_server_web_socket_reconnector.h"
#include "src/features/connectivity/presentation/services/gateway_log_files_saver.h"
#include "src/features/connectivity/presentation/widgets/connectivity_dialogs.h"
#include "src/features/gateway/domain/usecases/gateway_use_cases.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <stdexcept>

namespace orvanta {

namespace {

constexpr int kProgressSizePx = 14;
constexpr int kIconSizePx = 18;
// How long the desktop's opener has to say that no program opens a file. An opener that hands
// the file to the desktop ends at once; one that runs the program itself ends only with it, and
// the file counts as opened.
constexpr int kOpenerAnswerMs = 5000;

// A hidden line of selectable text in the colour.
QLabel* makeMessageLabel(QWidget* parent, const QString& objectName, const QColor& color)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Server and gateway messages, and paths, are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(color.name()));
    label->hide();
    return label;
}

QLabel* makeErrorLabel(QWidget* parent)
{
    return makeMessageLabel(parent, QStringLiteral("ConnectivityActionError"),
                            AppThemeData::error());
}

// Shows the text, or hides the label without one.
void showText(QLabel* label, const std::optional<QString>& text)
{
    label->setText(text.value_or(QString()));
    // Visibility follows whether there is a value, not its length: an empty string still shows the
    // label.
    label->setVisible(text.has_value());
}

// The text shown, or none when the label is hidden.
std::optional<QString> shownText(const QLabel* label)
{
    // isHidden() is true only after an explicit hide. isVisible() would also be false while the
    // dialog itself is not yet shown, and the text would seem absent.
    if (label->isHidden()) {
        return std::nullopt;
    }
    return label->text();
}

std::shared_ptr<ILogRepository> defaultLog()
{
    return sl().get<ILogRepository>();
}

QString savingProgressText(const QString& folderPath, qsizetype saved, qsizetype total)
{
    return QStringLiteral("Enregistrement des fichiers de log dans le dossier ") +
           QDir::toNativeSeparators(folderPath) + QStringLiteral(" : ") + QString::number(saved) +
           QStringLiteral(" sur ") + QString::number(total);
}

QString savedCountText(const QString& folderPath, qsizetype saved)
{
    const QString folder =
        QStringLiteral(" dans le dossier ") + QDir::toNativeSeparators(folderPath);
    // French needs three wordings: none, exactly one, and a plural from two, as in "3 fichiers de
    // log enregistrés".
    if (saved == 0) {
        return QStringLiteral("Aucun fichier de log enregistré") + folder;
    }
    if (saved == 1) {
        return QStringLiteral("1 fichier de log enregistré") + folder;
    }
    return QString::number(saved) + QStringLiteral(" fichiers de log enregistrés") + folder;
}

} // namespace

ConnectivityActionButton::ConnectivityActionButton(const QString& iconName, const QString& text,
                                                   QWidget* parent)
    : QPushButton(text, parent)
    , m_icon(MaterialIcons::icon(iconName, kIconSizePx, AppThemeData::primary(),
                                 AppThemeData::outline()))
{
    setIcon(m_icon);
    setIconSize(QSize(kIconSizePx, kIconSizePx));
    setCursor(Qt::PointingHandCursor);
    // Inside a QDialog push buttons are auto-default, so Enter could otherwise trigger the action.
    setAutoDefault(false);
    setStyleSheet(
        QStringLiteral(
            "QPushButton { background: transparent; border: none; border-radius: 18px;"
            " color: %1; font-size: 14px; font-weight: 600; padding: 8px 12px; text-align: left; }"
            "QPushButton:hover { background: rgba(21, 101, 160, 20); }"
            "QPushButton:disabled { color: %2; }")
            .arg(AppThemeData::primary().name(), AppThemeData::outline().name()));
    // Sits in no layout, so setRunning() and resizeEvent() place it by hand.
    m_progress = new CircularProgressIndicator(kProgressSizePx, AppThemeData::primary(), this, 2.0);
    m_progress->hide();
}

// Flips the flag, the enabled state and the picture together, so a running button cannot be
// clicked again and the click handlers can ask isRunning().
void ConnectivityActionButton::setRunning(bool running)
{
    m_running = running;
    setEnabled(!running);
    // The ring takes the icon's place; a blank icon keeps the text where it was.
    if (running) {
        QPixmap blank(kIconSizePx, kIconSizePx);
        blank.fill(Qt::transparent);
        setIcon(QIcon(blank));
    } else {
        setIcon(m_icon);
    }
    // The 12 matches the left padding in the style sheet, and the rest centres the ring on the
    // icon: 12 + (18 - 14) / 2 = 14. In a button 40 high, y is (40 - 14) / 2 = 13.
    m_progress->move(12 + (kIconSizePx - kProgressSizePx) / 2, (height() - kProgressSizePx) / 2);
    m_progress->setVisible(running);
}

void ConnectivityActionButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // Only the height matters for centring; x stays as setRunning() left it.
    m_progress->move(m_progress->x(), (height() - kProgressSizePx) / 2);
}

ConnectivitySingleActionView::ConnectivitySingleActionView(const QString& iconName,
                                                           const QString& text, QWidget* parent)
    : QWidget(parent)
{
    m_button = new ConnectivityActionButton(iconName, text, this);
    m_error = makeErrorLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_button, 0, Qt::AlignLeft);
    layout->addWidget(m_error);
    connect(m_button, &QPushButton::clicked, this, [this]() {
        if (m_button->isRunning()) {
            return;
        }
        QPointer<ConnectivitySingleActionView> self(this);
        // Both calls come before run() is started further down. QCoro tasks begin at once, so a
        // run that fails without suspending sets its error after this clearing, not before.
        m_button->setRunning(true);
        setErrorText(std::nullopt);
        // The lambda captures nothing. Its parameters are kept in the coroutine frame, whereas
        // captures would be gone with the temporary lambda after the first suspension.
        fireAndForget([](QPointer<ConnectivitySingleActionView> view,
                         QCoro::Task<> running) -> QCoro::Task<> {
            // An exception leaving run() would skip the reset below and leave the button disabled,
            // so run() has to turn its failures into the error text.
            co_await running;
            if (view) {
                view->m_button->setRunning(false);
                // Emitted after the reset, so a listener finds the button ready again.
                Q_EMIT view->finished();
            }
        }(self, run()));
    });
}

std::optional<QString> ConnectivitySingleActionView::errorText() const
{
    return shownText(m_error);
}

void ConnectivitySingleActionView::setErrorText(std::optional<QString> text)
{
    showText(m_error, text);
}

ConnectivityApiServerSearchServerWidget::ConnectivityApiServerSearchServerWidget(QWidget* parent)
    : ConnectivitySingleActionView(QStringLiteral("search"), kButtonText, parent)
{
    setObjectName(QStringLiteral("ConnectivityApiServerSearchServerWidget"));
}

// Discovers an address, asks that server for its status, and only then stores the address. Each
// failure is logged, and is shown as well when the view still exists.
QCoro::Task<> ConnectivityApiServerSearchServerWidget::run()
{
    QPointer<ConnectivityApiServerSearchServerWidget> self(this);
    std::exception_ptr failure;
    try {
        const std::shared_ptr<DiscoverServerUseCase> discover = sl().get<DiscoverServerUseCase>();
        const std::optional<QString> found = co_await discover->execute();
        if (!found) {
            // Finding nothing takes the same route as a real error, so it is logged and shown by
            // the code after the catch.
            throw std::runtime_error(kNotFoundText.toStdString());
        }
        const std::shared_ptr<IApiServerRepository> repository = sl().get<IApiServerRepository>();
        // Awaited for its failure only; the answer is dropped. An exception here leaves the
        // configured address as it was.
        co_await repository->getStatusWithIp(*found);
        sl().get<ApiServerConfig>()->setServerIp(*found);
        // The address is stored even if the dialog has gone; only the message and the closing need
        // the view.
        if (self) {
            SnackbarController::showMessageSnackbar(self,
                                                    QStringLiteral("Serveur trouvé : ") + *found);
            closeEnclosingDialog(self);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        defaultLog()->logException(
            QStringLiteral("An error occurred discovering the server IP address"), failure,
            currentStackTrace());
        if (self) {
            setErrorText(ErrorDisplayHelper::getErrorMessage(failure));
        }
    }
}

ConnectivityApiServerWebSocketReconnectWidget::ConnectivityApiServerWebSocketReconnectWidget(
    QWidget* parent)
    : ConnectivitySingleActionView(QStringLiteral("refresh"), kButtonText, parent)
{
    setObjectName(QStringLiteral("ConnectivityApiServerWebSocketReconnectWidget"));
}

// Connects through whichever reconnector is available, waits a moment, then judges by the
// connection state and not by the return of connect(). The dialog closes on success and stays open
// with an error text otherwise.
QCoro::Task<> ConnectivityApiServerWebSocketReconnectWidget::run()
{
    QPointer<ConnectivityApiServerWebSocketReconnectWidget> self(this);
    std::exception_ptr failure;
    try {
        // Checked first, so that no connection is tried without an address. The message reaches
        // the user through the catch below.
        if (!sl().get<ApiServerConfig>()->serverIp()) {
            throw std::runtime_error("Aucune adresse IP de serveur configurée");
        }
        WebSocketReconnectState state;
        std::shared_ptr<IApiServerWebSocketReconnector> reconnector;
        // A registered reconnector wins. Failing that, one is wrapped around the WebSocket
        // service; with neither, state keeps its default values and no connection is tried.
        if (sl().isRegistered<IApiServerWebSocketReconnector>()) {
            reconnector = sl().get<IApiServerWebSocketReconnector>();
        } else if (sl().isRegistered<ApiServerWebSocketService>()) {
            reconnector = std::make_shared<ApiServerWebSocketReconnector>(
                sl().get<ApiServerWebSocketService>());
        }
        if (reconnector) {
            QCoro::Task<> connecting = reconnector->connect();
            co_await std::move(connecting);
            const std::shared_ptr<Clock> clock = Clock::system();
            // Gives the connection time to settle before its state is read. The local pointers
            // keep the clock and the reconnector alive meanwhile, even if the view goes.
            co_await clock->sleepMs(kSettleMs);
            state = reconnector->connectionState();
        }
        if (self) {
            if (state.connected) {
                SnackbarController::showMessageSnackbar(
                    self, QStringLiteral("WebSocket reconnecté avec succès"));
                closeEnclosingDialog(self);
            } else {
                setErrorText(
                    state.errorMessage.value_or(QStringLiteral("Échec de la reconnexion")));
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        defaultLog()->logException(QStringLiteral("An error occurred reconnecting WebSocket"),
                                   failure, currentStackTrace());
        if (self) {
            setErrorText(ErrorDisplayHelper::getErrorMessage(failure));
        }
    }
}

// Builds two independent buttons over one shared saved line and one shared error box, then ties
// running work to the closing of the nearest enclosing dialog.
ConnectivityGatewayLogsWidget::ConnectivityGatewayLogsWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ConnectivityGatewayLogsWidget"));
    m_latestButton = new ConnectivityActionButton(QStringLiteral("description"), kLatestText, this);
    m_latestButton->setObjectName(QStringLiteral("LatestLogButton"));
    m_allButton = new ConnectivityActionButton(QStringLiteral("archive"), kAllText, this);
    m_allButton->setObjectName(QStringLiteral("AllLogsButton"));

    m_saved =
        makeMessageLabel(this, QStringLiteral("GatewayLogsSavedInfo"), AppThemeData::onSurface());

    m_errorBox = new QWidget(this);
    m_errorBox->setObjectName(QStringLiteral("GatewayLogsErrorBox"));
    m_errorBox->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names this box alone, so the icon and text labels inside do not take on the
    // background.
    m_errorBox->setStyleSheet(
        QStringLiteral("QWidget#GatewayLogsErrorBox { background: #FDECEA; border-radius: 8px; }"));
    auto* boxLayout = new QHBoxLayout(m_errorBox);
    boxLayout->setContentsMargins(10, 8, 10, 8);
    boxLayout->setSpacing(8);
    auto* errorIcon = new QLabel(m_errorBox);
    errorIcon->setPixmap(MaterialIcons::pixmap(QStringLiteral("error"), 18, AppThemeData::error()));
    errorIcon->setAlignment(Qt::AlignTop);
    m_error = makeErrorLabel(m_errorBox);
    // The helper returns a hidden label. Here the box is what gets shown and hidden, so the label
    // has to be visible within it or the box would appear without text.
    m_error->show();
    boxLayout->addWidget(errorIcon, 0, Qt::AlignTop);
    boxLayout->addWidget(m_error, 1);
    m_errorBox->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_latestButton, 0, Qt::AlignLeft);
    layout->addWidget(m_allButton, 0, Qt::AlignLeft);
    layout->addWidget(m_saved);
    layout->addWidget(m_errorBox);
    connect(m_latestButton, &QPushButton::clicked, this, [this]() {
        // The handler sets the running state before its first suspension, so a second click
        // already finds it set. The other button has a state of its own, and both fetches may run
        // together.
        if (!m_latestButton->isRunning()) {
            fireAndForget(handleFetchLatestLog());
        }
    });
    connect(m_allButton, &QPushButton::clicked, this, [this]() {
        if (!m_allButton->isRunning()) {
            fireAndForget(handleFetchAllLogs());
        }
    });
    // The work of the dialog ends with it, not when the dialog is deleted later.
    for (QWidget* ancestor = parent; ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(ancestor)) {
            connect(dialog, &QDialog::finished, this, [this]() {
                // Needed besides stopSaving(): the list may still be on its way with no saver to
                // stop, and this flag keeps handleFetchAllLogs() from creating one afterwards.
                m_closed = true;
                stopSaving();
            });
            break;
        }
    }
}

ConnectivityGatewayLogsWidget::~ConnectivityGatewayLogsWidget()
{
    stopSaving();
}

void ConnectivityGatewayLogsWidget::stopSaving()
{
    // There is no saver until a non-empty list has arrived.
    if (m_saver) {
        m_saver->stop();
    }
}

std::optional<QString> ConnectivityGatewayLogsWidget::errorText() const
{
    // Asks the box, since the label inside is never hidden on its own.
    if (m_errorBox->isHidden()) {
        return std::nullopt;
    }
    return m_error->text();
}

void ConnectivityGatewayLogsWidget::setErrorText(std::optional<QString> text)
{
    m_error->setText(text.value_or(QString()));
    m_errorBox->setVisible(text.has_value());
}

std::optional<QString> ConnectivityGatewayLogsWidget::savedText() const
{
    return shownText(m_saved);
}

void ConnectivityGatewayLogsWidget::setSavedText(std::optional<QString> text)
{
    showText(m_saved, text);
}

QString ConnectivityGatewayLogsWidget::temporaryFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp");
    QDir().mkpath(folder);
    // Applied at each call, so a folder that already existed is also limited to its owner. The
    // execute bit is what lets the owner enter a folder.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

// Reports only a failed launch. Whether a program then managed to open the file is not learned
// here, unlike in openAndCheckFile().
std::optional<QString> ConnectivityGatewayLogsWidget::openFile(const QString& path,
                                                               const QString& fileName)
{
    // An argument list, never a shell line.
    if (!QProcess::startDetached(FileSystemService::openCommand(), {path})) {
        return logFileOpenFailure(fileName, QStringLiteral("impossible de lancer ") +
                                                FileSystemService::openCommand());
    }
    return std::nullopt;
}

// Starts the opener and waits a limited time for its verdict. An exit with code 3 after 200 ms
// gives an error text; an opener still running after 5000 ms counts as success. The strings are
// taken by value because the coroutine needs them after its awaits.
QCoro::Task<std::optional<QString>>
ConnectivityGatewayLogsWidget::openAndCheckFile(QString path, QString fileName)
{
    // The application's, not the dialog's: the program it starts may outlive the dialog.
    QPointer<QProcess> opener = new QProcess(QCoreApplication::instance());
    // With null devices there are no pipes to the application that a long-running program could
    // fill or wait on.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // An argument list, never a shell line.
    const QString command = FileSystemService::openCommand();
    const QStringList arguments{path};
    const bool started =
        co_await qCoro(opener.data()).start(command, arguments, QIODevice::ReadOnly);
    // The application object owns the process and may delete it during the await; there is then
    // nobody left to tell.
    if (!opener) {
        co_return std::nullopt;
    }
    if (!started) {
        opener->deleteLater();
        co_return logFileOpenFailure(fileName, QStringLiteral("impossible de lancer ") + command);
    }
    const bool ended = co_await qCoro(opener.data()).waitForFinished(kOpenerAnswerMs);
    if (!opener) {
        co_return std::nullopt;
    }
    if (!ended) {
        // Still running with the program it started: gone once it ends.
        connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
        co_return std::nullopt;
    }
    // A crash and a non-zero exit code both count as not opened. The result is read before the
    // process is scheduled for deletion.
    const bool opened = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
    opener->deleteLater();
    if (opened) {
        co_return std::nullopt;
    }
    co_return logFileOpenFailure(
        fileName, QStringLiteral("aucune application n'a pu l'ouvrir, il est enregistré dans le "
                                 "dossier ") +
                      QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

// Fetches the newest log, saves it in the temporary folder and opens it. Failures to save, to open
// and to fetch all end up in the same error box.
QCoro::Task<> ConnectivityGatewayLogsWidget::handleFetchLatestLog()
{
    QPointer<ConnectivityGatewayLogsWidget> self(this);
    m_latestButton->setRunning(true);
    setErrorText(std::nullopt);
    try {
        const std::shared_ptr<GetLatestLogFileUseCase> useCase =
            sl().get<GetLatestLogFileUseCase>();
        const LogFileEntity file = co_await useCase->execute();
        const SavedLogFile saved = saveLogFile(temporaryFolder(), file);
        // Without a saver's state, saving gives either a path or an error, so this starts as the
        // save failure or as empty, and is replaced by the opener's answer when there is a path.
        std::optional<QString> openError = saved.error;
        if (saved.path) {
            // Told when no program opens it, with where it is.
            openError = co_await openAndCheckFile(*saved.path, file.fileName);
        }
        if (openError && self) {
            setErrorText(openError);
        }
    } catch (...) {
        if (self) {
            setErrorText(QStringLiteral("Erreur lors de la récupération du dernier log : ") +
                         describeException(std::current_exception()));
        }
    }
    // Placed after the catch so that success and failure both free the button.
    if (self) {
        m_latestButton->setRunning(false);
        Q_EMIT latestFinished();
    }
}

// Works in three stages: fetch the list, save it batch by batch on a worker thread, then open the
// saved files one after another. Stopping the saver ends the last two stages at their next test.
QCoro::Task<> ConnectivityGatewayLogsWidget::handleFetchAllLogs()
{
    QPointer<ConnectivityGatewayLogsWidget> self(this);
    m_allButton->setRunning(true);
    setErrorText(std::nullopt);
    setSavedText(std::nullopt);
    try {
        const std::shared_ptr<GetLogFilesUseCase> useCase = sl().get<GetLogFilesUseCase>();
        QList<LogFileEntity> files = co_await useCase->execute();
        if (self && !m_closed && files.isEmpty()) {
            setErrorText(QStringLiteral("Aucun fichier de log trouvé"));
        }
        std::shared_ptr<GatewayLogFilesSaver> saver;
        // A dialog closed during the fetch gets no saver, and the null pointer then makes the loop
        // below do nothing.
        if (self && !m_closed && !files.isEmpty()) {
            saver = std::make_shared<GatewayLogFilesSaver>(temporaryFolder(), std::move(files));
            // Shared with the close handler and the destructor, which stop it from there. The
            // local pointer keeps the saver alive across the awaits even when the widget is
            // destroyed.
            m_saver = saver;
        }
        QList<SavedLogFile> saved;
        // With batches of 3, a list of 7 would give from as 0, 3 and 6, the last batch holding one
        // file.
        for (qsizetype from = 0; saver && from < saver->count() && !saver->isStopped();
             from += kFilesPerBatch) {
            if (self) {
                // Counts the files already tried, failed ones included; the closing text counts
                // only those written.
                setSavedText(savingProgressText(saver->folderPath(), from, saver->count()));
            }
            GatewayLogFilesSaver::Batch batch = co_await saver->saveBatch(from, kFilesPerBatch);
            saved.append(batch.saved);
            // A batch without a failure leaves an earlier error on display.
            if (batch.lastError && self) {
                setErrorText(batch.lastError);
            }
        }
        // A stopped run gives no final count.
        if (saver && !saver->isStopped() && self) {
            setSavedText(savedCountText(saver->folderPath(), saved.size()));
        }
        const std::shared_ptr<Clock> clock = Clock::system();
        for (const SavedLogFile& file : saved) {
            // Tested before each file because the pause below lets the dialog close. saver cannot
            // be null here: saved has entries only if a saver produced them.
            if (!self || saver->isStopped()) {
                break;
            }
            // A batch lists only files that have a path, so the dereference holds.
            const std::optional<QString> openError = openFile(*file.path, file.fileName);
            if (openError) {
                setErrorText(openError);
            }
            // Spaces out the launches when the list has several files; a single file needs no
            // wait.
            if (saver->count() > 1) {
                co_await clock->sleepMs(kBetweenFilesMs);
            }
        }
    } catch (...) {
        if (self) {
            setErrorText(QStringLiteral("Erreur lors de la récupération de tous les logs : ") +
                         describeException(std::current_exception()));
        }
    }
    // Reached after a stop or an exception too, so the button does not stay disabled while the
    // widget lives.
    if (self) {
        m_allButton->setRunning(false);
        Q_EMIT allFinished();
    }
}

} // namespace orvanta
