/*
 * Builds the test menu and runs what its buttons start. Each press launches a coroutine through
 * fireAndForget: four buttons create their page and push it with openPage, while the
 * image-processing and test data entries take their callables from TestPageHooks. An entry whose
 * hook is empty shows an error sheet instead. Failures of the dialog or of the generation are
 * caught and handed to TestUserstory::present.
 */
#include "src/developer_pages/test_page.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/navigator.h"
#include "src/core/utils/plain_exception.h"
#include "src/developer_pages/page_test_gateway.h"
#include "src/developer_pages/page_test_log.h"
#include "src/developer_pages/page_test_media.h"
#include "src/developer_pages/page_test_patient.h"
#include "src/developer_pages/test_page_column.h"
#include "src/developer_pages/test_page_hooks.h"
#include "src/developer_pages/test_userstory.h"
#include "src/features/home/presentation/utils/home_navigation.h"

#include <QPointer>

namespace orvanta {

namespace {
// showError takes an exception_ptr, so the text is wrapped in one without a throw, as in "Log
// Tests: not in this build" for an entry of that name.
std::exception_ptr notInThisBuild(const QString& entry)
{
    return std::make_exception_ptr(PlainException(entry + QStringLiteral(": not in this build")));
}
} // namespace

TestPage::TestPage(AppScope& scope, QWidget* parent)
    : TitledPage(QStringLiteral("Tests"), parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("TestPage"));
    m_column = new TestPageColumn(this);
    setBody(m_column);
    m_column->addButton(kPatientTests, [this]() {
        fireAndForget(openPage(new PageTestPatient(m_scope, pageParent())));
    });
    m_column->addButton(kMediaTests,
                        [this]() { fireAndForget(openPage(new PageTestMedia(pageParent()))); });
    m_column->addButton(kGatewayTests, [this]() {
        fireAndForget(openPage(new PageTestGateway(m_scope, pageParent())));
    });
    m_column->addButton(kLogTests,
                        [this]() { fireAndForget(openPage(new PageTestLog(pageParent()))); });
    m_column->addButton(kImageProcessingTests,
                        [this]() { fireAndForget(onImageProcessingTestsClicked()); });
    m_column->addButton(kCreateTestData, [this]() { fireAndForget(onCreateTestDataClicked()); });
}

QWidget* TestPage::pageParent()
{
    // Falls back to this page when there is no navigator, so that a new page has a parent in
    // either case; openPage then disposes of it.
    Navigator* navigator = navigatorOf(this);
    return navigator ? static_cast<QWidget*>(navigator) : this;
}

QCoro::Task<> TestPage::openPage(QWidget* page)
{
    // The page is already built when this runs, so without a navigator it must be deleted here or
    // it would linger as an unused child.
    Navigator* navigator = navigatorOf(this);
    if (!navigator) {
        page->deleteLater();
        co_return;
    }
    QCoro::Task<QVariant> route = navigator->push(page, RouteTransition::Plain);
    co_await route;
}

QCoro::Task<> TestPage::onImageProcessingTestsClicked()
{
    const TestPageHooks::PageFactory& factory = TestPageHooks::imageProcessingPageFactory();
    if (!factory) {
        TestUserstory::showError(this, notInThisBuild(kImageProcessingTests));
        co_return;
    }
    QCoro::Task<> open = openPage(factory(pageParent()));
    co_await open;
}

QCoro::Task<> TestPage::onCreateTestDataClicked()
{
    // The dialog and the generation can both outlast this page. self turns null when the page is
    // deleted, whereas this would dangle, so only self is used after the first wait.
    QPointer<TestPage> self(this);
    // Copied out of the hooks, so the callables live in this coroutine's frame across both waits,
    // whatever is installed meanwhile.
    const TestPageHooks::ShowTestDataDialog showDialog = TestPageHooks::showTestDataDialog();
    const TestPageHooks::GenerateTestData generate = TestPageHooks::generateTestData();
    if (!showDialog || !generate) {
        TestUserstory::showError(this, notInThisBuild(kCreateTestData));
        co_return;
    }
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<TestDataRequest>> dialog = showDialog(this);
        const std::optional<TestDataRequest> request = co_await std::move(dialog);
        // A dialog closed without a request, or a page gone by then, starts no generation.
        if (request && self) {
            QCoro::Task<> generation =
                generate(self, request->patientCount, request->photosPerPatient);
            co_await std::move(generation);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The content is left empty, so a finished or cancelled run shows nothing from here and only a
    // failure opens a sheet.
    TestUserstory::present(self.data(), {{}, failure});
}

} // namespace orvanta
