#pragma once

#include "src/features/access_gate/presentation/pages/access_gate_page.h"

class QPushButton;

namespace orvanta {

// The application may not be used: a page that cannot be left, with a button that opens the
// action link when there is one.
class AccessGateBlockPage : public AccessGatePage {
    Q_OBJECT
public:
    static inline const QString kOpenLinkLabel = QStringLiteral("Ouvrir le lien");

    AccessGateBlockPage(AccessGateOutcome outcome, QWidget* parent);

    QPushButton* openLinkButton() const { return m_openLinkButton; }

protected:
    void applyOutcome() override;

private:
    QPushButton* m_openLinkButton = nullptr;
};

} // namespace orvanta
