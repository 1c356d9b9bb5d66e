#pragma once

#include "platform/widgets/scrim_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class QPushButton;
class QVBoxLayout;

namespace orvanta {

// The dialogs of the legacy import: a card with a title, a content and a row of text buttons,
// drawn over the window. Each button finishes the dialog with its own code; a click outside the
// card or Escape finishes it with QDialog::Rejected.
class LegacyImportDialog : public ScrimDialog {
    Q_OBJECT
public:
    LegacyImportDialog(QWidget* window, const QString& title, int contentWidthPx);

    // Puts the content (made a child of the card) under the title.
    void setContent(QWidget* content);
    QPushButton* addButton(const QString& label, int resultCode);
    QWidget* content() const { return m_content; }

    // Opens the dialog and answers its result once it has finished (Rejected when it went away
    // unfinished); the dialog is then deleted.
    static QCoro::Task<int> run(LegacyImportDialog* dialog);

private:
    QVBoxLayout* m_cardLayout = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_buttonRow = nullptr;
};

} // namespace orvanta
