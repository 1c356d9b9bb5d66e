#include "platform/state/app_scope.h"
#include "src/app/page_factories.h"
#include "src/developer_pages/test_page.h"
#include "src/features/home/presentation/widgets/account_menu.h"

namespace orvanta {

QWidget* createTestPage(QWidget* parent)
{
    return new TestPage(AppScope::instance(), parent);
}

void installTestPage()
{
    AccountMenu::setTestsPageFactory(createTestPage);
}

} // namespace orvanta
