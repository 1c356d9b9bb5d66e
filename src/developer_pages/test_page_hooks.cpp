/*
 * Keeps the installed callables in one static record shared by the setters and getters. One that
 * was not set is an empty std::function, which callers must test before calling.
 */
#include "src/developer_pages/test_page_hooks.h"

namespace orvanta {

namespace {
struct Hooks {
    TestPageHooks::PageFactory imageProcessingPage;
    TestPageHooks::ShowTestDataDialog showTestDataDialog;
    TestPageHooks::GenerateTestData generateTestData;
};

Hooks& hooks()
{
    // Built on first use, so it is ready even for a setter called during static initialisation.
    // References from the getters stay valid, but a later setter changes what they refer to.
    static Hooks instance;
    return instance;
}
} // namespace

void TestPageHooks::setImageProcessingPageFactory(PageFactory factory)
{
    hooks().imageProcessingPage = std::move(factory);
}

void TestPageHooks::setTestDataGeneration(ShowTestDataDialog showDialog, GenerateTestData generate)
{
    hooks().showTestDataDialog = std::move(showDialog);
    hooks().generateTestData = std::move(generate);
}

const TestPageHooks::PageFactory& TestPageHooks::imageProcessingPageFactory()
{
    return hooks().imageProcessingPage;
}

const TestPageHooks::ShowTestDataDialog& TestPageHooks::showTestDataDialog()
{
    return hooks().showTestDataDialog;
}

const TestPageHooks::GenerateTestData& TestPageHooks::generateTestData()
{
    return hooks().generateTestData;
}

} // namespace orvanta
