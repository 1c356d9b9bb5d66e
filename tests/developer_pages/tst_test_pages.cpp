// The developer test pages' shared pieces: their formatters and debug rows, the sheets and the
// prompt, the test menu's hooks and the log page.
#include "tests/developer_pages/test_pages_test_support.h"

#include "platform/async/wait_for.h"
#include "platform/state/app_scope.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/error_display_helper.h"
#include "src/core/utils/plain_exception.h"
#include "src/developer_pages/custom_divider.h"
#include "src/developer_pages/gateway_debug_widgets.h"
#include "src/developer_pages/page_test_gateway.h"
#include "src/developer_pages/page_test_log.h"
#include "src/developer_pages/page_test_media.h"
#include "src/developer_pages/page_test_patient.h"
#include "src/developer_pages/test_formatters.h"
#include "src/developer_pages/test_page.h"
#include "src/developer_pages/test_page_hooks.h"
#include "src/developer_pages/test_userstory.h"
#include "src/features/log/data/repositories/log_repository_impl.h"
#include "src/features/log/domain/usecases/open_latest_log_file_use_case.h"
#include "testing/logging/recording_log_repository.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace orvanta;
using namespace orvanta::testing;

// The tests go from plain values to whole pages: formatter and row texts are compared directly,
// then sheets, prompts and pages are opened over one window and driven by clicks. TestPageHooks
// and the service locator sl() are shared by the whole process, so what one test sets there has to
// be cleared before the next.
class TestTestPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. The theme belongs to the application, so it outlasts the
    // window that each test creates.
    void initTestCase() { AppThemeData::apply(qApp); }
    void init();
    void cleanup();

    void megabytes_data();
    void megabytes();
    void listDateAndCounts();
    void promptedText_data();
    void promptedText();
    void gatewayRows();
    void patientAndMediaRows();

    void errorSheetShowsTheFrenchTextOfAnyError_data();
    void errorSheetShowsTheFrenchTextOfAnyError();
    void laterSheetsLieOnTopAndCloseAlone();
    void prompt_data();
    void prompt();

    void testMenuListsItsSixEntries();
    void createTestDataRunsTheGeneratorOnlyWithARequest();
    void missingHooksSayTheyAreNotInThisBuild();

    void logButtonsWriteOneLineOfEachLevel();
    void openLatestLogFileWithoutFileShowsTheError();

private:
    // Parent of the pages, sheets and prompts the tests open. Pages made with a bare new are freed
    // by it.
    std::unique_ptr<QWidget> m_window;
};

// The height of 700 is used again in laterSheetsLieOnTopAndCloseAlone() to work out the tallest
// panel allowed, so the two must change together.
void TestTestPages::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    m_window->show();
}

// The window goes first, so no page is left when the hooks and services are taken away. The hooks
// must be emptied because a test may have set lambdas that refer to its own locals, and because
// missingHooksSayTheyAreNotInThisBuild() needs them unset.
void TestTestPages::cleanup()
{
    m_window.reset();
    TestPageHooks::setImageProcessingPageFactory({});
    TestPageHooks::setTestDataGeneration({}, {});
    sl().reset();
}

// A megabyte is 1,000,000 bytes here, rounded to two decimals: 4'999 bytes are 0.004999 and give
// 0.00, while 1'048'576 bytes are 1.048576 and give 1.05. The numbers are wrapped in qint64
// because the test data must have exactly the column's type.
void TestTestPages::megabytes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0.00 MB";
    QTest::newRow("rounds up to one") << qint64(999'999) << "1.00 MB";
    QTest::newRow("below half a hundredth") << qint64(4'999) << "0.00 MB";
    QTest::newRow("two decimals") << qint64(1'234'567) << "1.23 MB";
    QTest::newRow("decimal megabytes, not binary") << qint64(1'048'576) << "1.05 MB";
}

void TestTestPages::megabytes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(TestFormatters::megabytes(bytes), text);
}

// listDate() drops the seconds without rounding, so 09:07:59 stays 09:07, and it shows a UTC time
// as it stands, without converting it to local time.
void TestTestPages::listDateAndCounts()
{
    QCOMPARE(TestFormatters::listDate(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 59))),
             QStringLiteral("05/03/2024 – 09:07"));
    QCOMPARE(TestFormatters::listDate(QDateTime(QDate(2023, 12, 31), QTime(23, 5), Qt::UTC)),
             QStringLiteral("31/12/2023 – 23:05"));
    QCOMPARE(TestFormatters::fileCount(0), QStringLiteral("0 files"));
    QCOMPARE(TestFormatters::fileCount(1), QStringLiteral("1 files"));
    // The milliseconds are written even when they are zero. A UTC time ends in Z, a local one has
    // no suffix.
    QCOMPARE(TestFormatters::isoText(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0, 120))),
             QStringLiteral("2024-03-05T14:30:00.120"));
    QCOMPARE(TestFormatters::isoText(QDateTime(QDate(2024, 3, 5), QTime(14, 30), Qt::UTC)),
             QStringLiteral("2024-03-05T14:30:00.000Z"));
    // The elapsed time is given in microseconds and cut to whole milliseconds: 12'345'999 / 1000
    // gives 12345, not 12346.
    QCOMPARE(
        PageTestGateway::downloadTimeLine(QStringLiteral("Downloaded camera file in "), 12'345'999),
        QStringLiteral("Downloaded camera file in 12345ms"));
}

// An empty optional means the prompt was cancelled. An empty or blank answer is turned into the
// same thing, so callers have one case to check. Any other text keeps its outer spaces, since they
// may be part of a path.
void TestTestPages::promptedText_data()
{
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<std::optional<QString>>("taken");
    QTest::newRow("cancelled") << std::optional<QString>() << std::optional<QString>();
    QTest::newRow("empty") << std::optional<QString>(QString()) << std::optional<QString>();
    QTest::newRow("blank") << std::optional<QString>(QStringLiteral(" \t "))
                           << std::optional<QString>();
    QTest::newRow("kept as typed") << std::optional<QString>(QStringLiteral(" /DCIM/a b.jpg "))
                                   << std::optional<QString>(QStringLiteral(" /DCIM/a b.jpg "));
}

void TestTestPages::promptedText()
{
    QFETCH(std::optional<QString>, answer);
    QFETCH(std::optional<QString>, taken);
    QCOMPARE(TestFormatters::promptedText(answer), taken);
}

// Compares the texts of entity and model rows. Missing values become words instead of gaps: "null"
// for a missing first text, "no mimetype" for a file without a type.
void TestTestPages::gatewayRows()
{
    // One second and five milliseconds, to show that the milliseconds are padded to three digits:
    // 01.005.
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 30, 1, 5));
    QCOMPARE(GatewayDebugRows::textsFor(GatewayInfoEntity{std::nullopt, QStringLiteral("gw")}),
             (TestListRowTexts{QStringLiteral("null"), QStringLiteral("gw"), {}, {}}));
    QCOMPARE(
        GatewayDebugRows::textsFor(GatewayInfoModel{QStringLiteral("EOS"), QStringLiteral("gw")}),
        (TestListRowTexts{QStringLiteral("EOS"), QStringLiteral("gw"), {}, {}}));
    QCOMPARE(GatewayDebugRows::textsFor(GatewayHeartbeatStatus{
                 GatewayInfoEntity{std::nullopt, QStringLiteral("gw")}, local}),
             (TestListRowTexts{QStringLiteral("null"),
                               QStringLiteral("gw"),
                               {},
                               QStringLiteral("2024-03-05T14:30:01.005")}));
    const QDateTime utc(QDate(2024, 1, 2), QTime(3, 4, 5, 600), Qt::UTC);
    QCOMPARE(GatewayDebugRows::textsFor(
                 LogFileEntity{QStringLiteral("a.log"), QStringLiteral("line 1\nline 2"), utc}),
             (TestListRowTexts{QStringLiteral("a.log"),
                               QStringLiteral("line 1\nline 2"),
                               {},
                               QStringLiteral("2024-01-02T03:04:05.600Z")}));
    QCOMPARE(
        GatewayDebugRows::textsFor(LogFileModel{QStringLiteral("a.log"), QString(), utc}),
        (TestListRowTexts{
            QStringLiteral("a.log"), QString(), {}, QStringLiteral("2024-01-02T03:04:05.600Z")}));
    // Sizes in these rows count 1024 bytes to the KB, so 1024 gives exactly 1.00 KB, unlike the
    // decimal megabytes of TestFormatters.
    QCOMPARE(
        GatewayDebugRows::textsFor(
            CameraFileEntity{QStringLiteral("/DCIM/a.jpg"), 1024, std::nullopt, local}),
        (TestListRowTexts{QStringLiteral("/DCIM/a.jpg"), QStringLiteral("2024-03-05T14:30:01.005"),
                          QStringLiteral("1.00 KB"), QStringLiteral("no mimetype")}));
    // The model holds its time as a raw number, and the row prints it unchanged after "timestamp:
    // ", where the entity's row shows a formatted date.
    QCOMPARE(
        GatewayDebugRows::textsFor(CameraFileModel{
            QStringLiteral("/DCIM/b.jpg"), 0, QStringLiteral("image/jpeg"), 1'700'000'000'123}),
        (TestListRowTexts{QStringLiteral("/DCIM/b.jpg"), QStringLiteral("timestamp: 1700000000123"),
                          QStringLiteral("0 B"), QStringLiteral("image/jpeg")}));

    // A file list: the count line, then one row per file in the given order.
    const QList<CameraFileModel> files = {
        CameraFileModel{QStringLiteral("/b"), 1, std::nullopt, 2},
        CameraFileModel{QStringLiteral("/a"), 1, std::nullopt, 1}};
    // The list is shown in a real sheet so that its labels and rows can be found as widgets.
    auto* sheet = TestUserstory::showInfo(m_window.get(), GatewayDebugRows::fileList(files));
    QVERIFY(sheet);
    QCOMPARE(sheetTexts(sheet).first(), QStringLiteral("2 files"));
    const QList<TestListRow*> rows = sheetRows(sheet);
    QCOMPARE(rows.size(), 2);
    // /b was given first although /a has both the smaller path and the smaller timestamp, so an
    // ascending sort by either would be noticed here.
    QCOMPARE(rows.at(0)->texts().title, QStringLiteral("/b"));
    QVERIFY(rows.at(0)->titleLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(rows.at(1)->texts().title, QStringLiteral("/a"));
    auto* empty =
        TestUserstory::showInfo(m_window.get(), GatewayDebugRows::fileList(QList<LogFileModel>()));
    // Comparing the whole list shows that an empty file list leaves the count line and no other
    // text.
    QCOMPARE(sheetTexts(empty), QStringList{QStringLiteral("0 files")});
    // The divider is a temporary with a parent. It leaves the window's list of children when it is
    // destroyed at the end of the statement, so the window does not delete it a second time.
    QCOMPARE(CustomDivider(m_window.get()).size(), QSize(48, 24));
    QCOMPARE(CustomDivider::lineColor().alpha(), 150);
}

void TestTestPages::patientAndMediaRows()
{
    const PatientEntity patient{QStringLiteral("p-1"), QStringLiteral("Patient"),
                                QStringLiteral("Test"), QDateTime(QDate(2024, 3, 5), QTime(8, 1))};
    // The row puts the entity's third value before its second: "Patient", "Test" is shown as "Test
    // Patient".
    QCOMPARE(PatientEntityWidget::textsFor(patient),
             (TestListRowTexts{QStringLiteral("Test Patient"),
                               QStringLiteral("p-1"),
                               {},
                               QStringLiteral("05/03/2024 – 08:01")}));
    // The row lives on the stack although it has a parent. It is destroyed when this function
    // returns, before cleanup() deletes the window, so it is freed once.
    PatientEntityWidget row(patient, m_window.get());
    QVERIFY(row.titleLabel()->font().bold());
    QVERIFY(row.subtitleLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(row.trailingLabel()->font().pixelSize(), 12);

    // An empty patient list gives a sentence of its own, not a count line as the file lists do.
    auto* none = TestUserstory::showInfo(m_window.get(), PatientEntityWidget::listContent({}));
    QCOMPARE(sheetTexts(none), QStringList{QStringLiteral("No patients found")});

    const MediaEntity media{QStringLiteral("IMG_1.jpg"), QStringLiteral("IMG_1"),
                            QDateTime(QDate(2024, 2, 1), QTime(10, 30)),
                            QStringLiteral("image/jpeg"), 999'999};
    // The title is the second value, without the file extension. The size goes by decimal
    // megabytes, so 999'999 bytes are rounded up to 1.00 MB.
    QCOMPARE(MediaEntityTestWidget::textsFor(media),
             (TestListRowTexts{QStringLiteral("IMG_1"),
                               QStringLiteral("01/02/2024 – 10:30"),
                               {},
                               QStringLiteral("1.00 MB")}));
}

// Three kinds of thrown value: a standard exception, a bare QString that is no exception class at
// all, and the project's own PlainException. For the last one the expected text is taken from
// what(), so its exact wording is not fixed here.
void TestTestPages::errorSheetShowsTheFrenchTextOfAnyError_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain failure")
        << std::make_exception_ptr(std::runtime_error("disk full")) << "disk full";
    QTest::newRow("text") << std::make_exception_ptr(QStringLiteral("Test d'une erreur"))
                          << "Test d'une erreur";
    QTest::newRow("plain exception")
        << std::make_exception_ptr(PlainException(QStringLiteral("My Exception")))
        << PlainException(QStringLiteral("My Exception")).what();
}

void TestTestPages::errorSheetShowsTheFrenchTextOfAnyError()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, text);
    TestBottomSheet* sheet = TestUserstory::showError(m_window.get(), error);
    QVERIFY(sheet);
    QCOMPARE(sheetTexts(sheet), QStringList{text});
    // The sheet must show just what the helper returns, so pages that show an error through either
    // way agree. The literal in the row above it keeps both from being wrong together.
    QCOMPARE(sheetTexts(sheet).first(), ErrorDisplayHelper::getErrorMessage(error));
    QVERIFY(sheet->panel()->styleSheet().contains(AppThemeData::error().name()));
}

// Sheets pile up in the order they were opened, and openSheets() returns them in that order,
// oldest first.
void TestTestPages::laterSheetsLieOnTopAndCloseAlone()
{
    TestBottomSheet* first = TestUserstory::showInfo(m_window.get(), TestUserstory::text("one"));
    TestBottomSheet* second = TestUserstory::showInfo(m_window.get(), TestUserstory::text("two"));
    QCOMPARE(openSheets(m_window.get()), (QList<TestBottomSheet*>{first, second}));
    const QPoint inPanel = second->panel()->geometry().center();
    // Asks the window which widget lies at the centre of the second panel. It must be the second
    // sheet or something inside it, which proves that the first sheet does not cover it.
    QWidget* hit = m_window->childAt(inPanel);
    QVERIFY(hit == second || second->isAncestorOf(hit));
    // A click above the panel, on the scrim, closes the top sheet only.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_COMPARE(openSheets(m_window.get()), QList<TestBottomSheet*>{first});
    // A long text scrolls inside a sheet that stays within the window.
    TestBottomSheet* longSheet = TestUserstory::showError(
        m_window.get(), std::make_exception_ptr(std::runtime_error(
                            QStringLiteral("ligne\n").repeated(200).toStdString())));
    // 700 is the window height set in init(). The 200 lines can't fit under that limit, so the
    // surplus has to go into the scroll area.
    QVERIFY(longSheet->panel()->height() <= TestBottomSheet::maxPanelHeightFor(700));
    // The maximum rises above zero once the layout has found the content taller than the view,
    // which may take a few events; hence the polling.
    QTRY_VERIFY(longSheet->scrollArea()->verticalScrollBar()->maximum() > 0);
}

// Confirming an empty field gives an empty string, while Annuler and a click outside give no
// value, even with "abc" typed. The prompt also hands back blanks untouched; dropping them is the
// work of TestFormatters::promptedText().
void TestTestPages::prompt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::newRow("Valider on empty")
        << QString() << "valider" << std::optional<QString>(QString());
    QTest::newRow("Valider keeps blanks")
        << " id "
        << "valider" << std::optional<QString>(QStringLiteral(" id "));
    QTest::newRow("Enter") << "abc"
                           << "enter" << std::optional<QString>(QStringLiteral("abc"));
    QTest::newRow("Annuler") << "abc"
                             << "annuler" << std::optional<QString>();
    QTest::newRow("outside") << "abc"
                             << "outside" << std::optional<QString>();
}

void TestTestPages::prompt()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(std::optional<QString>, answer);
    TestUserstory userstory;
    // The task is started and held while the prompt is used; its result is collected at the end of
    // the test.
    QCoro::Task<std::optional<QString>> ask =
        userstory.showPromptDialog(m_window.get(), QStringLiteral("Patient ID"));
    TestPromptAlertDialogWidget* dialog = nullptr;
    QTRY_VERIFY((dialog = openPrompt(m_window.get())) != nullptr);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Patient ID"));
    QVERIFY(dialog->field()->text().isEmpty());
    // The field must take the focus by itself, so that a user can type at once. Focus also needs
    // an active window, which may come a little later, so this is polled.
    QTRY_VERIFY(dialog->field()->hasFocus());
    QTest::keyClicks(dialog->field(), typed);
    if (how == QLatin1String("valider")) {
        QTest::mouseClick(dialog->button(TestPromptAlertDialogWidget::kConfirmText),
                          Qt::LeftButton);
    } else if (how == QLatin1String("annuler")) {
        QTest::mouseClick(dialog->button(TestPromptAlertDialogWidget::kCancelText), Qt::LeftButton);
    } else if (how == QLatin1String("enter")) {
        // Return in the field has to confirm in the same way as the Valider button.
        QTest::keyClick(dialog->field(), Qt::Key_Return);
    } else {
        // Handles "outside", and also any other word in the "how" column, since this is the last
        // branch. The point near the corner is in the dialog's own coordinates and misses the
        // card.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    }
    QCOMPARE(orvanta::waitFor(std::move(ask)), answer);
}

// The labels are compared as an ordered list, so a new, renamed or moved button has to be changed
// here as well. The buttons are enabled although this test sets no hooks; a missing hook is
// reported after the click instead.
void TestTestPages::testMenuListsItsSixEntries()
{
    TestPage page(AppScope::instance(), m_window.get());
    QCOMPARE(page.title(), QStringLiteral("Tests"));
    QStringList labels;
    for (QPushButton* button : page.column()->findChildren<QPushButton*>()) {
        labels.append(button->text());
        QVERIFY(button->isEnabled());
    }
    QCOMPARE(labels, (QStringList{"Patient Tests", "Media Tests", "Gateway Tests", "Log Tests",
                                  "Image Processing Tests", "Create test data"}));
}

void TestTestPages::createTestDataRunsTheGeneratorOnlyWithARequest()
{
    // The first hook reads this variable when it is called, so changing it between two clicks
    // changes the dialog's answer without setting the hooks again.
    std::optional<TestDataRequest> dialogAnswer;
    int dialogs = 0;
    QList<std::pair<int, int>> generated;
    QWidget* generatedOver = nullptr;
    // The lambdas refer to locals of this test. That holds because each run is waited for here and
    // cleanup() empties the hooks afterwards.
    TestPageHooks::setTestDataGeneration(
        [&](QWidget*) -> QCoro::Task<std::optional<TestDataRequest>> {
            ++dialogs;
            co_return dialogAnswer;
        },
        [&](QWidget* context, int patients, int photos) -> QCoro::Task<> {
            generatedOver = context;
            generated.append({patients, photos});
            // Without an await in the body, this statement is what makes the lambda a coroutine.
            co_return;
        });
    auto* page = new TestPage(AppScope::instance(), m_window.get());
    orvanta::waitFor(page->onCreateTestDataClicked());
    QCOMPARE(dialogs, 1);
    // The dialog was opened once but gave no request, so the generator must not have been called.
    QVERIFY(generated.isEmpty());
    dialogAnswer = TestDataRequest{2, 3};
    orvanta::waitFor(page->onCreateTestDataClicked());
    QCOMPARE(generated, (QList<std::pair<int, int>>{{2, 3}}));
    // The generator gets the page as its context, not the window around it, so what it shows
    // belongs to the page.
    QCOMPARE(generatedOver, page);
    QVERIFY(openSheets(m_window.get()).isEmpty());
}

void TestTestPages::missingHooksSayTheyAreNotInThisBuild()
{
    auto* page = new TestPage(AppScope::instance(), m_window.get());
    // No hooks are set here, so both actions end in a sheet instead of an error or silence. The
    // order of the two calls decides which sheet comes first in the checks below.
    orvanta::waitFor(page->onCreateTestDataClicked());
    orvanta::waitFor(page->onImageProcessingTestsClicked());
    const QList<TestBottomSheet*> sheets = openSheets(m_window.get());
    QCOMPARE(sheets.size(), 2);
    QVERIFY(sheetTexts(sheets.at(0)).first().contains(QStringLiteral("Create test data")));
    QVERIFY(sheetTexts(sheets.at(1)).first().contains(QStringLiteral("Image Processing Tests")));
}

void TestTestPages::logButtonsWriteOneLineOfEachLevel()
{
    auto log = std::make_shared<RecordingLogRepository>();
    // The recording repository is registered before any button is clicked, so the lines end up in
    // it and can be read back in order.
    sl().registerSingleton<ILogRepository>(log);
    auto* page = new PageTestLog(m_window.get());
    // The clicks follow the order of the expected entries, because the check below pairs them by
    // index.
    for (const char* label :
         {"Log Debug", "Log Info", "Log Warning", "Log Error", "Log Exception"}) {
        QTest::mouseClick(page->column()->button(QString::fromLatin1(label)), Qt::LeftButton);
    }
    using Level = RecordingLogRepository::Level;
    const QList<RecordingLogRepository::Entry>& entries = log->entries();
    QCOMPARE(entries.size(), 5);
    const QList<std::pair<Level, QString>> expected = {{Level::Debug, "Test de log debug"},
                                                       {Level::Info, "Test de log info"},
                                                       {Level::Warning, "Test de log warning"},
                                                       {Level::Error, "Test de log error"},
                                                       {Level::Exception, "Test de log exception"}};
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries.at(i).level, expected.at(i).first);
        QCOMPARE(entries.at(i).message, expected.at(i).second);
    }
    // Warning and error lines carry the message alone. Log Exception alone is expected to bring
    // both an error and a stack trace.
    QVERIFY(!entries.at(2).error);
    QVERIFY(!entries.at(3).error);
    QVERIFY(entries.at(3).stackTrace.isEmpty());
    QCOMPARE(entries.at(4).errorText(), PlainException(QStringLiteral("My Exception")).what());
    QVERIFY(!entries.at(4).stackTrace.isEmpty());
    // A successful log call opens no sheet, so a sheet here would mean that one of the clicks had
    // something to report.
    QVERIFY(openSheets(m_window.get()).isEmpty());
}

void TestTestPages::openLatestLogFileWithoutFileShowsTheError()
{
    const std::shared_ptr<LogRepositoryImpl> log =
        orvanta::waitFor(LogRepositoryImpl::create(QStringLiteral("never-written.log")));
    const QString directory = orvanta::waitFor(LogRepositoryImpl::getLogDirectoryPath());
    // Comes after create(), so that a file left by it or by an earlier run is gone before the page
    // looks for one. The result is ignored, since it is false when there was nothing to remove.
    QFile::remove(QDir(directory).filePath(QStringLiteral("never-written.log")));
    sl().registerSingleton<ILogRepository>(log);
    // The factory runs when the use case is first asked for and fetches the repository at that
    // moment, so ILogRepository has to be registered by then.
    sl().registerLazySingleton<OpenLatestLogFileUseCase>(
        []() { return std::make_shared<OpenLatestLogFileUseCase>(sl().get<ILogRepository>()); });
    auto* page = new PageTestLog(m_window.get());
    orvanta::waitFor(page->onOpenLatestLogFileClicked());
    const QList<TestBottomSheet*> sheets = openSheets(m_window.get());
    QCOMPARE(sheets.size(), 1);
    // The expected text passes through the same helper as the sheet's, so the test fixes the
    // exception's message and not how the helper words it.
    QCOMPARE(sheetTexts(sheets.first()).first(),
             ErrorDisplayHelper::getErrorMessage(std::make_exception_ptr(
                 PlainException(QStringLiteral("Le dernier fichier de log n'existe pas.")))));
}

QTEST_MAIN(TestTestPages)
#include "tst_test_pages.moc"
