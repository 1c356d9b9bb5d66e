/*
 * Lets callers create the login page without including its class.
 */
#include "src/app/page_factories.h"

#include "src/features/auth/presentation/pages/login_page.h"

namespace orvanta {

QWidget* createLoginPage(QWidget* parent)
{
    return new LoginPage(parent);
}

} // namespace orvanta
