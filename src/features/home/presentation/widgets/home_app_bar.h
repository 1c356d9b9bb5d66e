#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace orvanta {

class AccountMenu;
class PatientGatewayButton;

// The home frame's app bar, 56 px high: the logo as its title, then its actions (the account
// menu, 12 px from the right edge).
class HomeAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeightPx = 56;
    static constexpr int kLogoHeightPx = 40;
    static constexpr int kRightMarginPx = 12;

    explicit HomeAppBar(QWidget* parent);

    // Builds the page the "Importation en masse" button opens.
    using PageFactory = std::function<QWidget*(QWidget* parent)>;
    static void setMassImportPageFactory(PageFactory factory);

    QToolButton* massImportButton() const { return m_massImportButton; }
    // Pushes the mass import page; nothing waits for it.
    void openMassImport();

    AccountMenu* accountMenu() const { return m_accountMenu; }
    PatientGatewayButton* patientGatewayButton() const { return m_patientGateway; }
    QLabel* logo() const { return m_logo; }
    // The busy flag of the patient gateway button; false at start.
    bool isBusy() const;

private:
    QLabel* m_logo = nullptr;
    PatientGatewayButton* m_patientGateway = nullptr;
    AccountMenu* m_accountMenu = nullptr;
    QToolButton* m_massImportButton = nullptr;
};

} // namespace orvanta
