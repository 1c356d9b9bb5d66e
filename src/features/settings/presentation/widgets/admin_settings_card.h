/*
 * Declares a settings card that swaps a password form for a list of switches once a password is
 * accepted. Three flags hold its whole state, and the private methods change them and redraw from
 * them. The accessors expose that state and the widgets without giving up ownership.
 */
#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/settings/domain/admin_password_verifier.h"
#include "src/features/settings/presentation/widgets/settings_card.h"
#include "src/features/user_settings/domain/entities/user_settings_entity.h"

#include <QCoroTask>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvanta {

class SwitchLine;

// The administration switches behind the installation's administration password. Locked each
// time the card is built; "OK" or Enter in the password field submits.
class AdminSettingsCard : public SettingsCard {
    Q_OBJECT
public:
    static inline const QString kLockedDescription =
        QStringLiteral("Déverrouillez les paramètres d'administration avec le mot de passe.");
    static inline const QString kUnlockedDescription =
        QStringLiteral("Paramètres d'administration de l'application.");
    static inline const QString kWrongPassword = QStringLiteral("Mot de passe incorrect");
    static inline const QString kNoPasswordConfigured = QStringLiteral(
        "Aucun mot de passe d'administration n'est configuré pour cette installation : les "
        "paramètres d'administration ne peuvent pas être déverrouillés.");

    // The verifier of the installation's configuration unless one is given.
    explicit AdminSettingsCard(QWidget* parent);
    // Takes the verifier by value and keeps it for the life of the card.
    AdminSettingsCard(AdminPasswordVerifier verifier, QWidget* parent);

    bool isUnlocked() const { return m_unlocked; }
    bool wrongPasswordShown() const { return m_wrongPassword; }
    QLineEdit* passwordField() const { return m_passwordField; }
    QPushButton* okButton() const { return m_okButton; }
    QList<SwitchLine*> switchLines() const { return m_switchLines; }

    // What "OK" does.
    void submit();

Q_SIGNALS:
    // A submitted password has been judged.
    void passwordChecked(bool accepted);

private:
    // Returns at the first wait; the outcome arrives through passwordChecked().
    QCoro::Task<> checkPassword(QString typed);
    void showSettings(const UserSettingsEntity& settings);
    void render();

    AdminPasswordVerifier m_verifier;
    // Set by an accepted password and never reset, so locking again takes a new card.
    bool m_unlocked = false;
    // Stays set during a repeated attempt with unchanged text, until the user edits the field or a
    // password is accepted.
    bool m_wrongPassword = false;
    // True from submission to verdict; keeps a second verification from starting meanwhile.
    bool m_checking = false;

    QWidget* m_lockedView = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QLabel* m_wrongPasswordLabel = nullptr;
    QLabel* m_notConfiguredLabel = nullptr;
    QPushButton* m_okButton = nullptr;
    QWidget* m_unlockedView = nullptr;
    // In the order of the switch table; the index links a line to its setting.
    QList<SwitchLine*> m_switchLines;
    // Declared last and so destroyed first, while the members its callback uses still exist.
    StateSubscription m_settingsSubscription;
};

} // namespace orvanta
