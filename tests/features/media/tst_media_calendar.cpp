/*
 * Drives a month calendar widget through its public accessors and simulated clicks, and checks the
 * grid, the picture dots, the selection and the month changes. Before each test a calendar is
 * built on a fixed "today" inside a window that is really shown, because the geometry and the
 * grabbed pixels are only meaningful once the layout has run. The tests then read the result back
 * from the header text, the selected day, the cell rectangles or the painted image. The window
 * owns the calendar, so deleting it ends both.
 */
#include "platform/widgets/card_dialog.h"
#include "src/features/media/presentation/media_list/widgets/media_calendar.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvanta;

namespace {
const QDate kToday(2026, 12, 14);

bool hasRedDot(MediaCalendar* calendar, const QDate& day)
{
    // The dot is looked for in the painted pixels, a fifth of the cell's height above its bottom.
    // A cell 34 px high is trimmed to 30 here, which puts the probe 6 px above the trimmed edge,
    // on the vertical centre line.
    const QImage image = calendar->daysWidget()->grab().toImage();
    const QRect cell = calendar->dayCellRect(day).adjusted(2, 2, -2, -2);
    const QPoint probe(cell.center().x(), static_cast<int>(cell.bottom() - cell.height() * 0.2));
    // The cell is in logical pixels but the grabbed image in device pixels: at a ratio of 2, the
    // point (50, 60) is read at (100, 120).
    const qreal ratio = image.devicePixelRatio();
    const QColor colour = image.pixelColor(
        QPoint(static_cast<int>(probe.x() * ratio), static_cast<int>(probe.y() * ratio)));
    return colour.red() > 200 && colour.green() < 120 && colour.blue() < 120;
}
} // namespace

class TestMediaCalendar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_window = new QWidget();
        m_window->resize(400, 600);
        auto* layout = new QVBoxLayout(m_window);
        m_calendar = new MediaCalendar(m_window, kToday);
        m_calendar->setFixedWidth(260);
        layout->addWidget(m_calendar, 0, Qt::AlignTop);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup() { delete m_window; }

    void layout()
    {
        QCOMPARE(MediaCalendar::weekdayLabels(), QStringList({"L", "M", "M", "J", "V", "S", "D"}));
        QCOMPARE(m_calendar->headerText(), QStringLiteral("décembre 2026"));
        QCOMPARE(m_calendar->focusedDay(), kToday);
        QVERIFY(!m_calendar->selectedDay());
        // Square cells inside the 8 px margin: (260 - 16) / 7.
        QCOMPARE(m_calendar->rowHeight(), 34);
        // December 2026 starts on a Tuesday: the grid starts on Monday 30 November.
        QCOMPARE(m_calendar->firstShownDay(), QDate(2026, 11, 30));
        QCOMPARE(m_calendar->shownWeeks(), 5);
    }

    // A day with pictures carries the red dot, also when it belongs to the neighbouring month
    // shown at the edge; days without pictures carry none.
    void marksDaysWithPictures()
    {
        // The third entry is a day listed with a count of zero: being in the map is not enough to
        // get a dot, the count must be positive.
        m_calendar->setDayMarks(
            {{QDate(2026, 12, 3), 2}, {QDate(2026, 11, 30), 1}, {QDate(2026, 12, 20), 0}});
        QTRY_VERIFY(hasRedDot(m_calendar, QDate(2026, 12, 3)));
        QVERIFY(hasRedDot(m_calendar, QDate(2026, 11, 30)));
        QVERIFY(!hasRedDot(m_calendar, QDate(2026, 12, 20)));
        QVERIFY(!hasRedDot(m_calendar, QDate(2026, 12, 4)));
    }

    // A click selects the day, keeps the shown month and reports the day, with or without
    // pictures (the list decides whether to scroll).
    void clickSelectsAndReports()
    {
        QSignalSpy selected(m_calendar, &MediaCalendar::daySelected);
        const QRect cell = m_calendar->dayCellRect(QDate(2026, 12, 9));
        QTest::mouseClick(m_calendar->daysWidget(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toDate(), QDate(2026, 12, 9));
        QCOMPARE(*m_calendar->selectedDay(), QDate(2026, 12, 9));

        const QRect edge = m_calendar->dayCellRect(QDate(2026, 11, 30));
        QTest::mouseClick(m_calendar->daysWidget(), Qt::LeftButton, {}, edge.center());
        QCOMPARE(*m_calendar->selectedDay(), QDate(2026, 11, 30));
        QCOMPARE(m_calendar->headerText(), QStringLiteral("décembre 2026"));

        // New marks keep the calendar's own state.
        m_calendar->setDayMarks({{QDate(2026, 12, 1), 1}});
        QCOMPARE(*m_calendar->selectedDay(), QDate(2026, 11, 30));
    }

    void arrowsChangeTheMonth()
    {
        // One step forward from December and two back from January cross the year boundary in both
        // directions.
        m_calendar->nextButton()->click();
        QCOMPARE(m_calendar->headerText(), QStringLiteral("janvier 2027"));
        m_calendar->previousButton()->click();
        m_calendar->previousButton()->click();
        QCOMPARE(m_calendar->headerText(), QStringLiteral("novembre 2026"));
    }

    void monthAndYearDialog_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("OK") << true;
        QTest::newRow("Annuler") << false;
    }

    void monthAndYearDialog()
    {
        QFETCH(bool, confirm);
        m_calendar->clickDay(QDate(2026, 12, 9));
        m_calendar->headerButton()->click();
        CardDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->findChild<CardDialog*>()) && dialog->isVisible());
        QCOMPARE(dialog->titleLabel()->text(), MediaCalendar::kPickerTitle);
        auto* month = dialog->findChild<QComboBox*>(QStringLiteral("MonthField"));
        auto* year = dialog->findChild<QComboBox*>(QStringLiteral("YearField"));
        QCOMPARE(month->count(), 12);
        QCOMPARE(month->itemText(0), QStringLiteral("janvier"));
        QCOMPARE(month->itemText(11), QStringLiteral("décembre"));
        QCOMPARE(year->count(), 101);
        QCOMPARE(year->currentText(), QStringLiteral("2026"));
        // Index 1 is February, as the list starts with January at 0. The year is found by its
        // text, which keeps the test independent of where the range begins.
        month->setCurrentIndex(1);
        year->setCurrentIndex(year->findText(QStringLiteral("2031")));
        QTest::mouseClick(
            dialog->button(confirm ? QStringLiteral("OK") : QStringLiteral("Annuler")),
            Qt::LeftButton);
        QPointer<CardDialog> gone(dialog);
        QTRY_VERIFY(gone.isNull());
        QCOMPARE(m_calendar->headerText(),
                 confirm ? QStringLiteral("février 2031") : QStringLiteral("décembre 2026"));
        // The dialog moves only the shown month: the day selected before stays selected, even when
        // it is no longer in view.
        QCOMPARE(*m_calendar->selectedDay(), QDate(2026, 12, 9));
    }

    void staysWithinItsYears()
    {
        // January 2000 and December 2100 are the two ends, which agrees with the 101 years offered
        // by the dialog. Both calendars are locals and leave their parent window when the test
        // returns, before cleanup deletes it.
        MediaCalendar early(m_window, QDate(2000, 1, 15));
        QVERIFY(!early.previousButton()->isEnabled());
        MediaCalendar late(m_window, QDate(2100, 12, 15));
        QVERIFY(!late.nextButton()->isEnabled());
    }

private:
    QWidget* m_window = nullptr;
    // Child of the window, never deleted on its own.
    MediaCalendar* m_calendar = nullptr;
};

QTEST_MAIN(TestMediaCalendar)
#include "tst_media_calendar.moc"
