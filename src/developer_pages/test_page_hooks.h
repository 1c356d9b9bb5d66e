#pragma once

#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace orvanta {

// What the test data dialog closes with when the user asks for data.
struct TestDataRequest {
    int patientCount = 0;
    int photosPerPatient = 0;

    bool operator==(const TestDataRequest&) const = default;
};

// The two entries of the test menu whose pages live apart from it: the image-processing test
// page, and the test data dialog with its generator. Each is installed once at start-up by the
// feature that builds it; an entry whose hook is not installed says so when pressed.
class TestPageHooks {
public:
    // Builds a page as a child of parent.
    using PageFactory = std::function<QWidget*(QWidget* parent)>;
    // Shows the test data dialog over context; answers the request, or nothing when the dialog
    // was closed without one.
    using ShowTestDataDialog =
        std::function<QCoro::Task<std::optional<TestDataRequest>>(QWidget* context)>;
    // Generates the test data asked for, reporting over context.
    using GenerateTestData =
        std::function<QCoro::Task<>(QWidget* context, int patientCount, int photosPerPatient)>;

    static void setImageProcessingPageFactory(PageFactory factory);
    static void setTestDataGeneration(ShowTestDataDialog showDialog, GenerateTestData generate);

    static const PageFactory& imageProcessingPageFactory();
    static const ShowTestDataDialog& showTestDataDialog();
    static const GenerateTestData& generateTestData();
};

} // namespace orvanta
