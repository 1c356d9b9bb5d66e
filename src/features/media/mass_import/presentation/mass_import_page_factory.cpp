/*
 * Gives the home app bar a function that builds the mass import root page under whatever parent it
 * is handed.
 */
#include "src/app/page_factories.h"
#include "src/features/home/presentation/widgets/home_app_bar.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_root_page.h"

namespace orvanta {

QWidget* createMassImportRootPage(QWidget* parent)
{
    return new MassImportRootPage(parent);
}

void installMassImportPage()
{
    HomeAppBar::setMassImportPageFactory(createMassImportRootPage);
}

} // namespace orvanta
