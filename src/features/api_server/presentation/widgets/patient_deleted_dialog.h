#pragma once

#include "platform/widgets/scrim_dialog.h"

class QPushButton;

namespace orvanta {

// "Patient supprimé": the open patient was deleted on another workstation. Only "Fermer"
// closes it (no click outside, no Escape).
class PatientDeletedDialog : public ScrimDialog {
    Q_OBJECT
public:
    explicit PatientDeletedDialog(QWidget* window);

    QPushButton* closeButton() const { return m_closeButton; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* m_closeButton = nullptr;
};

} // namespace orvanta
