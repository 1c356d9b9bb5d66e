/*
 * Gives the account menu the function that builds the import page, so that the menu needs no
 * knowledge of the page's class.
 */
#include "src/app/page_factories.h"
#include "src/features/home/presentation/widgets/account_menu.h"
#include "src/features/legacy_import/presentation/pages/legacy_import_root_page.h"

namespace orvanta {

QWidget* createLegacyImportRootPage(QWidget* parent)
{
    return new LegacyImportRootPage(parent);
}

void installLegacyImportPage()
{
    AccountMenu::setLegacyImportPageFactory(createLegacyImportRootPage);
}

} // namespace orvanta
