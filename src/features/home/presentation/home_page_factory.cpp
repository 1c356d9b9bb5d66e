/*
 * Creates the home page for callers that need only a QWidget.
 */
#include "src/app/page_factories.h"
#include "src/features/home/presentation/pages/home_page.h"

namespace orvanta {

QWidget* createHomePage(QWidget* parent)
{
    return new HomePage(parent);
}

} // namespace orvanta
