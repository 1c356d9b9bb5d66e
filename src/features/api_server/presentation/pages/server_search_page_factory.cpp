/*
 * Supplies the page factory function that builds the server search page.
 */
#include "src/app/page_factories.h"
#include "src/features/api_server/presentation/pages/search_server_page.h"

namespace orvanta {

QWidget* createServerSearchPage(QWidget* parent)
{
    return new SearchServerPage(parent);
}

} // namespace orvanta
