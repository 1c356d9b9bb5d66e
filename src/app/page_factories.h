#pragma once

class QWidget;

namespace orvanta {

// The main pages, each built as a child of parent by the feature that owns it. The navigator
// takes ownership once the page is pushed.
QWidget* createServerSearchPage(QWidget* parent);
QWidget* createHomePage(QWidget* parent);
QWidget* createLoginPage(QWidget* parent);
QWidget* createLegacyImportRootPage(QWidget* parent);
QWidget* createMassImportRootPage(QWidget* parent);
QWidget* createTestPage(QWidget* parent);

// Makes the legacy import page the one behind the account menu's "Import legacy" entry.
void installLegacyImportPage();

// Makes the developers' test menu the page behind the account menu's "Tests" entry.
void installTestPage();

// Makes the mass import page the one behind the home app bar's "Importation en masse" button.
void installMassImportPage();

} // namespace orvanta
