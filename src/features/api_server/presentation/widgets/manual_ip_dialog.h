#pragma once

#include "platform/widgets/scrim_dialog.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvanta {

class CircularProgressIndicator;

// "Saisir l'adresse IP": one field for the server's address, "Annuler" and "Vérifier". Drawn as a
// layer over the page that owns it (a dark scrim with the card in its centre); a click on the
// scrim or Escape closes it. Open it with open() and await its finished signal.
class ManualIpDialog : public ScrimDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Saisir l'adresse IP");
    static inline const QString kFieldLabel = QStringLiteral("Adresse IP du serveur");

    explicit ManualIpDialog(QWidget* page);

    QLineEdit* field() const { return m_field; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* verifyButton() const { return m_verifyButton; }
    bool isChecking() const { return m_checking; }

    // Marks the check of the text as under way (the buttons follow).
    void setChecking(bool checking);

Q_SIGNALS:
    // "Vérifier", or the keyboard's done action, with the text exactly as typed.
    void verifyRequested(const QString& address);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void requestVerify();
    void render();

    QLineEdit* m_field = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_verifyButton = nullptr;
    CircularProgressIndicator* m_verifyProgress = nullptr;
    bool m_checking = false;
};

} // namespace orvanta
