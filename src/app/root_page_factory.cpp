/*
 * Decides the start page, so MainApp need not name it.
 */
#include "src/app/root_page_factory.h"

#include "src/app/page_factories.h"

namespace orvanta {

QWidget* createFirstPage(QWidget* parent)
{
    return createLoginPage(parent);
}

} // namespace orvanta
