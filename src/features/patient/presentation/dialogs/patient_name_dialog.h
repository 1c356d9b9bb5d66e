#pragma once

#include "platform/widgets/scrim_dialog.h"

#include <QString>

class QPushButton;

namespace orvanta {

class FittedText;

// The patient's name as large as it fits, bold and centred, on a card that fills the window
// but for a margin of 16, over "Fermer". A click outside the card closes it too.
class PatientNameDialog : public ScrimDialog {
    Q_OBJECT
public:
    static constexpr int kMarginPx = 16;

    PatientNameDialog(QWidget* host, const QString& name);

    FittedText* nameText() const { return m_name; }
    QPushButton* closeButton() const { return m_close; }

private:
    FittedText* m_name = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace orvanta
