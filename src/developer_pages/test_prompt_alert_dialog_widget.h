#pragma once

#include "platform/widgets/card_dialog.h"

#include <QString>

class QLineEdit;

namespace orvanta {

// Asks for one line of text: the question as title, one text field that has the focus at once,
// then "Annuler" and "Valider". "Valider" or Enter closes it accepted with the text exactly as
// typed; "Annuler", Escape or a click outside closes it rejected.
class TestPromptAlertDialogWidget : public CardDialog {
    Q_OBJECT
public:
    static inline const QString kCancelText = QStringLiteral("Annuler");
    static inline const QString kConfirmText = QStringLiteral("Valider");

    TestPromptAlertDialogWidget(QWidget* context, const QString& title);

    QLineEdit* field() const { return m_field; }
    // The field's text, untrimmed.
    QString text() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_field = nullptr;
};

} // namespace orvanta
