/*
 * Offers two buttons, one opening the log folder and one opening the latest log file, each through
 * a use case taken from the service locator. The folder button runs its use case directly, while
 * the file button goes through openLatestLog(), which turns a failure into a snack bar on the
 * card.
 */
#include "src/features/settings/presentation/widgets/logs_tools_card.h"

#include "platform/async/fire_and_forget.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/wrap_layout.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/features/log/domain/usecases/open_latest_log_file_use_case.h"
#include "src/features/log/domain/usecases/open_logs_folder_use_case.h"
#include "src/features/settings/presentation/widgets/settings_styles.h"

#include <QPointer>
#include <QPushButton>

namespace orvanta {

LogsToolsCard::LogsToolsCard(QWidget* parent)
    : SettingsCard(QStringLiteral("report"), QStringLiteral("Logs"),
                   QStringLiteral("Ouvrir le dossier des logs ou le dernier fichier de log."),
                   parent)
{
    setObjectName(QStringLiteral("LogsToolsCard"));

    // The two buttons stand side by side, 8 px apart, and wrap when the card is too narrow.
    auto* buttons = new QWidget(this);
    auto* row = new WrapLayout(buttons, 8, 8);
    auto* openFolder = new QPushButton(QStringLiteral("Ouvrir dossier logs"), buttons);
    openFolder->setObjectName(QStringLiteral("OpenLogsFolderButton"));
    openFolder->setIcon(MaterialIcons::icon(QStringLiteral("folder_open"), 18, Qt::white));
    openFolder->setProperty("primary", true);
    openFolder->setMinimumHeight(40);
    // The handler captures nothing of the card, and an exception here goes to fireAndForget()
    // without a message from the card.
    connect(openFolder, &QPushButton::clicked, this,
            []() { fireAndForget(sl().get<OpenLogsFolderUseCase>()->execute()); });

    auto* openLatest = new QPushButton(QStringLiteral("Ouvrir dernier log"), buttons);
    openLatest->setObjectName(QStringLiteral("OpenLatestLogButton"));
    openLatest->setIcon(
        MaterialIcons::icon(QStringLiteral("description"), 18, AppThemeData::primary()));
    openLatest->setStyleSheet(settings_styles::outlinedButton());
    openLatest->setMinimumHeight(40);
    // Needs the card, unlike the handler above, because a failure is shown in the window the card
    // belongs to.
    connect(openLatest, &QPushButton::clicked, this, [this]() { fireAndForget(openLatestLog()); });

    row->addWidget(openFolder);
    row->addWidget(openLatest);
    contentLayout()->addWidget(buttons);
}

// Runs the use case and stays silent on success; a failure is kept until the card is known to
// exist still.
QCoro::Task<> LogsToolsCard::openLatestLog()
{
    QPointer<LogsToolsCard> self(this);
    std::exception_ptr failure;
    try {
        // The local shared pointer keeps the use case alive until its coroutine has ended.
        const std::shared_ptr<OpenLatestLogFileUseCase> useCase =
            sl().get<OpenLatestLogFileUseCase>();
        co_await useCase->execute();
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing of the card is touched before this test, so it may be destroyed while the file is
    // being opened; the failure then goes unreported.
    if (!failure || !self) {
        co_return;
    }
    // A card without a toast host shows no message, and the failure ends here because it is not
    // thrown again.
    if (ToastHost* host = ToastHost::forWidget(self)) {
        host->showSnackBar(describeException(failure), kSnackBarDurationMs, AppThemeData::error());
    }
}

} // namespace orvanta
