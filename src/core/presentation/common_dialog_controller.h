#pragma once

#include "platform/widgets/scrim_dialog.h"
#include <QCoroTask>

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;

namespace orvanta {

// A modal dialog drawn over the whole window that holds it: a dark scrim with a card in its
// centre. A click on the scrim or the Escape key dismisses it (rejected). Open it with open()
// and await its finished signal.
class SignOutConfirmationDialog : public ScrimDialog {
    Q_OBJECT
public:
    explicit SignOutConfirmationDialog(QWidget* window);

    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* confirmButton() const { return m_confirmButton; }

protected:
    bool focusNextPrevChild(bool next) override;

private:
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_confirmButton = nullptr;
};

// The shared confirmation dialogs.
class CommonDialogController {
public:
    static inline const QString kSignOutTitle = QStringLiteral("Déconnexion");
    static inline const QString kSignOutText =
        QStringLiteral("Êtes-vous sur de vouloir vous déconnecter ?");
    static inline const QString kCancelLabel = QStringLiteral("Annuler");
    static inline const QString kConfirmSignOutLabel = QStringLiteral("Me déconnecter");

    // Shows the sign-out confirmation over the window of context. True when the user chose
    // "Me déconnecter"; "Annuler", a click outside the card, Escape, or a window that goes away
    // answer false.
    static QCoro::Task<bool> showConfirmationDialog(QWidget* context);

    // The platform's folder dialog over the window of context; the chosen folder, or nothing.
    static QCoro::Task<std::optional<QString>> chooseFolder(QWidget* context);
};

} // namespace orvanta
