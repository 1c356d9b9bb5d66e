/*
 * Builds the prompt on CardDialog: a text field, then two buttons whose codes become the dialog's
 * result. The text is read from the field itself, so the dialog must still exist when text is
 * called.
 */
#include "src/developer_pages/test_prompt_alert_dialog_widget.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

TestPromptAlertDialogWidget::TestPromptAlertDialogWidget(QWidget* context, const QString& title)
    : CardDialog(context, title)
{
    setObjectName(QStringLiteral("TestPromptAlertDialogWidget"));
    m_field = new QLineEdit(card());
    m_field->setObjectName(QStringLiteral("TestPromptField"));
    m_field->setMinimumWidth(320);
    contentLayout()->addWidget(m_field);
    addButton(kCancelText, QDialog::Rejected);
    // Enter in the field confirms.
    setDefaultButton(addButton(kConfirmText, QDialog::Accepted));
}

QString TestPromptAlertDialogWidget::text() const
{
    return m_field->text();
}

void TestPromptAlertDialogWidget::showEvent(QShowEvent* event)
{
    CardDialog::showEvent(event);
    // Focus waits for the next turn of the event loop, so that it is set after the show handling
    // and not overridden by it.
    QTimer::singleShot(0, m_field, [field = QPointer<QLineEdit>(m_field)]() {
        if (field) {
            field->setFocus(Qt::OtherFocusReason);
        }
    });
}

} // namespace orvanta
