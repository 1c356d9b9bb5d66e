#pragma once

#include "src/features/home/presentation/widgets/titled_page.h"

#include <QCoroTask>

namespace orvanta {

class AppScope;
class TestPageColumn;

// The developers' test menu, titled "Tests": one button per test page, and "Create test data".
// Each page opens on the plain route above this one.
class TestPage : public TitledPage {
    Q_OBJECT
public:
    static inline const QString kPatientTests = QStringLiteral("Patient Tests");
    static inline const QString kMediaTests = QStringLiteral("Media Tests");
    static inline const QString kGatewayTests = QStringLiteral("Gateway Tests");
    static inline const QString kLogTests = QStringLiteral("Log Tests");
    static inline const QString kImageProcessingTests = QStringLiteral("Image Processing Tests");
    static inline const QString kCreateTestData = QStringLiteral("Create test data");

    TestPage(AppScope& scope, QWidget* parent);

    TestPageColumn* column() const { return m_column; }

    // Pushes the page (a child of the navigator) above this one; completes when it is closed.
    QCoro::Task<> openPage(QWidget* page);
    QCoro::Task<> onImageProcessingTestsClicked();
    // The test data dialog; when it closes with a request, the generation of that much data.
    QCoro::Task<> onCreateTestDataClicked();

private:
    QWidget* pageParent();

    AppScope& m_scope;
    TestPageColumn* m_column = nullptr;
};

} // namespace orvanta
