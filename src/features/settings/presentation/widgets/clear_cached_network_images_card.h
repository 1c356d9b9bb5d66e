#pragma once

#include "src/features/settings/presentation/widgets/settings_card.h"

#include <QCoroTask>

class QPushButton;

namespace orvanta {

class ProgressRing;

// Empties the cache of the practice server's pictures (the files on disk and the decoded
// pictures in memory), after a confirmation, so that every picture is fetched again.
class ClearCachedNetworkImagesCard : public SettingsCard {
    Q_OBJECT
public:
    static constexpr int kSnackBarDurationMs = 4000;
    static inline const QString kDialogTitle = QStringLiteral("Supprimer le cache des images ?");

    explicit ClearCachedNetworkImagesCard(QWidget* parent);

    bool isBusy() const { return m_busy; }
    QPushButton* button() const { return m_button; }

Q_SIGNALS:
    // The press has been handled to its end (confirmed or not).
    void finished();

private:
    QCoro::Task<> clearWithConfirmation();
    void setBusy(bool busy);

    bool m_busy = false;
    QPushButton* m_button = nullptr;
    ProgressRing* m_ring = nullptr;
};

} // namespace orvanta
