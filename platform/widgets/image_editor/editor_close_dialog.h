#pragma once

#include "platform/widgets/image_editor/image_editor_config.h"
#include "platform/widgets/scrim_dialog.h"

#include <QCoroTask>

class QPushButton;

namespace orvanta {

// Asks whether to leave the editor and lose its changes: a title, a message, a plain cancel
// button and a filled confirm button, on the editor's dark surface.
class EditorCloseDialog : public ScrimDialog {
    Q_OBJECT
public:
    EditorCloseDialog(QWidget* host, const ImageEditorTexts& texts, const ImageEditorTheme& theme);

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }

    // Shows the dialog over host; true only when the user confirmed. Cancel, a click outside,
    // Escape or a host that goes away answer false.
    static QCoro::Task<bool> ask(QWidget* host, ImageEditorTexts texts, ImageEditorTheme theme);

private:
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
};

} // namespace orvanta
