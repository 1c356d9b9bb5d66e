#pragma once

#include "src/features/home/presentation/widgets/titled_page.h"

#include <QCoroTask>

namespace orvanta {

class TestPageColumn;

// Writes one line of each level to the default log and opens the log folder or the latest log
// file, titled "Log tests". The log buttons show nothing when they succeed.
class PageTestLog : public TitledPage {
    Q_OBJECT
public:
    explicit PageTestLog(QWidget* parent);

    TestPageColumn* column() const { return m_column; }

    void onLogDebugClicked();
    void onLogInfoClicked();
    void onLogWarningClicked();
    void onLogErrorClicked();
    void onLogExceptionClicked();
    QCoro::Task<> onOpenLogsFolderClicked();
    QCoro::Task<> onOpenLatestLogFileClicked();

private:
    TestPageColumn* m_column = nullptr;
};

} // namespace orvanta
