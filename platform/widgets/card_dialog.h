#pragma once

#include "platform/widgets/scrim_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvanta {

// Carries a dialog's result to the waiter, also when the dialog goes away without finishing.
class CardDialogAnswer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void answered(int result);
};

// A dialog card over the window: an optional title row (an optional icon, then the title), the
// content, then a row of buttons at the right, each closing the dialog with its own result.
// When it is not dismissible, a click outside the card does not close it; Escape then presses
// its cancel button, when it was given one, and does nothing otherwise.
class CardDialog : public ScrimDialog {
    Q_OBJECT
public:
    enum class ButtonStyle { Text, Filled, Danger };

    // The dialog covers the window of context.
    CardDialog(QWidget* context, const QString& title);

    void setTitleIcon(QWidget* icon);
    QLabel* titleLabel() const { return m_title; }
    QVBoxLayout* contentLayout() const { return m_content; }
    // A button that closes the dialog with result, or, when result is negative, does nothing
    // by itself (the caller connects it).
    QPushButton* addButton(const QString& text, int result, ButtonStyle style = ButtonStyle::Text);
    QList<QPushButton*> buttons() const { return m_buttons; }
    QPushButton* button(const QString& text) const;
    // Adds a text to the content, shown as it is written; a caller whose text is markup asks
    // for it.
    QLabel* addText(const QString& text, Qt::TextFormat format = Qt::PlainText);

    // Shows the dialog and waits for its result; a dismissal or a window that goes away gives
    // QDialog::Rejected (0). The dialog is deleted afterwards.
    QCoro::Task<int> showAndWait();

private:
    QHBoxLayout* m_titleRow = nullptr;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_content = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QList<QPushButton*> m_buttons;
};

} // namespace orvanta
