#pragma once

#include "src/features/settings/presentation/widgets/settings_card.h"

#include <QCoroTask>

namespace orvanta {

// Opens the log folder in the file manager, or the current log file.
class LogsToolsCard : public SettingsCard {
    Q_OBJECT
public:
    static constexpr int kSnackBarDurationMs = 4000;

    explicit LogsToolsCard(QWidget* parent);

private:
    QCoro::Task<> openLatestLog();
};

} // namespace orvanta
