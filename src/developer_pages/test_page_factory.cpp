/*
 * Connects the test menu to the pages and tools it opens. installTestPage registers the menu with
 * the account menu and fills TestPageHooks with adapters, so that TestPage needs to know neither
 * the dialog, the generator nor the image-processing page. TestPage reads the hooks at the press
 * of a button, so they must be installed by then.
 */
#include "platform/state/app_scope.h"
#include "src/app/page_factories.h"
#include "src/developer_pages/image_processing/page_test_image_processing.h"
#include "src/developer_pages/test_data_generation_dialog.h"
#include "src/developer_pages/test_data_generator.h"
#include "src/developer_pages/test_page.h"
#include "src/developer_pages/test_page_hooks.h"
#include "src/features/home/presentation/widgets/account_menu.h"

#include <QPointer>

namespace orvanta {

namespace {

QCoro::Task<std::optional<TestDataRequest>> askTestData(QWidget* context)
{
    QCoro::Task<std::optional<TestDataGenerationDialogResult>> asking =
        TestDataGenerationDialog::ask(context);
    const std::optional<TestDataGenerationDialogResult> result = co_await std::move(asking);
    if (!result) {
        co_return std::nullopt;
    }
    co_return TestDataRequest{result->patientCount, result->photosPerPatient};
}

QCoro::Task<> generateTestData(QWidget* context, int patientCount, int photosPerPatient)
{
    // The generator lives in this coroutine's frame and must be awaited here: handing its task
    // straight back would destroy it while the run could still be using it.
    TestDataGenerator generator;
    QCoro::Task<> generating = generator.generate(context, patientCount, photosPerPatient);
    co_await std::move(generating);
}

QWidget* createImageProcessingPage(QWidget* parent)
{
    return new PageTestImageProcessing(parent);
}

} // namespace

QWidget* createTestPage(QWidget* parent)
{
    return new TestPage(AppScope::instance(), parent);
}

void installTestPage()
{
    AccountMenu::setTestsPageFactory(createTestPage);
    TestPageHooks::setImageProcessingPageFactory(createImageProcessingPage);
    TestPageHooks::setTestDataGeneration(askTestData, generateTestData);
}

} // namespace orvanta
