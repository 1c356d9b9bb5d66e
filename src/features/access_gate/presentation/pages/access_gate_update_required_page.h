#pragma once

#include "src/features/access_gate/presentation/pages/access_gate_page.h"

class QPushButton;

namespace orvanta {

// An update is required before the application may be used: a page that cannot be left, whose
// button opens the download link or says that there is none.
class AccessGateUpdateRequiredPage : public AccessGatePage {
    Q_OBJECT
public:
    static inline const QString kDownloadLabel = QStringLiteral("Télécharger la mise à jour");
    static inline const QString kNoLinkMessage = QStringLiteral(
        "Lien de téléchargement indisponible. Consultez le site de Orvanta ou contactez le "
        "support.");
    static constexpr int kNoLinkSnackBarMs = 4000;

    AccessGateUpdateRequiredPage(AccessGateOutcome outcome, QWidget* parent);

    QPushButton* downloadButton() const { return m_downloadButton; }

protected:
    void applyOutcome() override;

private:
    void download();

    QPushButton* m_downloadButton = nullptr;
};

} // namespace orvanta
