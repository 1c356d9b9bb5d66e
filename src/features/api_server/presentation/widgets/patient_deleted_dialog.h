#pragma once

#include "platform/widgets/scrim_dialog.h"

class QPushButton;

namespace orvanta {

// "Patient supprimé": the open patient was deleted on another workstation. "Fermer" closes it,
// and so do Escape, the mouse's back button and Alt+Left; a click outside does not.
class PatientDeletedDialog : public ScrimDialog {
    Q_OBJECT
public:
    explicit PatientDeletedDialog(QWidget* window);

    QPushButton* closeButton() const { return m_closeButton; }

private:
    QPushButton* m_closeButton = nullptr;
};

} // namespace orvanta
