#pragma once

#include <QDate>
#include <QFrame>
#include <QMap>
#include <QPixmap>

#include <QCoroTask>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace orvanta {

class MediaCalendarDays;

// The month calendar of a patient's pictures: the days that hold pictures carry a red dot; a
// click on a day selects it and reports it (the list scrolls there); the arrows change the
// month, and the month title opens a dialog to jump to any month from 2000 to 2100. It keeps
// only its shown month and its selected day, which survive new day marks.
class MediaCalendar : public QFrame {
    Q_OBJECT
public:
    // The number of pictures of each day (a local date); days without an entry have none.
    using DayMarks = QMap<QDate, int>;

    static constexpr int kInnerMarginPx = 8;
    static constexpr int kWeekdayRowHeightPx = 40;
    static constexpr int kHeaderHeightPx = 48;
    static constexpr int kMonthAnimationMs = 300;
    static inline const QDate kFirstDay = QDate(2000, 1, 1);
    static inline const QDate kLastDay = QDate(2100, 12, 31);
    static inline const QString kPickerTitle = QStringLiteral("Choisir le mois et l'année");

    // today: the date the calendar takes as today (the current date when not given).
    explicit MediaCalendar(QWidget* parent, std::optional<QDate> today = std::nullopt);

    void setDayMarks(const DayMarks& marks);
    const DayMarks& dayMarks() const { return m_marks; }

    QDate focusedDay() const { return m_focusedDay; }
    std::optional<QDate> selectedDay() const { return m_selectedDay; }
    QDate today() const { return m_today; }
    // The first day the grid shows (a Monday) and how many weeks it shows.
    QDate firstShownDay() const;
    int shownWeeks() const;
    // The height of one day row at the calendar's current width.
    int rowHeight() const;
    QRect dayCellRect(const QDate& day) const;
    // The header text: the month and year in French ("décembre 2026").
    QString headerText() const;
    // The weekday labels from Monday: L M M J V S D.
    static QStringList weekdayLabels();

    QPushButton* headerButton() const { return m_headerButton; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QWidget* daysWidget() const;

    // Selects a day as a click on it does.
    void clickDay(const QDate& day);
    void showPreviousMonth();
    void showNextMonth();
    // The month and year dialog; answers once it has closed.
    QCoro::Task<> pickMonthYear();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void daySelected(const QDate& day);
    void shownMonthChanged(const QDate& focusedDay);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class MediaCalendarDays;
    void setFocusedDay(const QDate& day, int direction);
    void refreshHeader();

    QDate m_today;
    QDate m_focusedDay;
    std::optional<QDate> m_selectedDay;
    DayMarks m_marks;
    QPushButton* m_headerButton = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QWidget* m_weekdays = nullptr;
    MediaCalendarDays* m_days = nullptr;
};

// The grid of day cells (drawn, not made of widgets).
class MediaCalendarDays : public QWidget {
    Q_OBJECT
public:
    explicit MediaCalendarDays(MediaCalendar* calendar);

    // Slides the new month in from the side of direction (-1 earlier, +1 later).
    void animateFrom(const QPixmap& previous, int direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintDays(QPainter& painter);

    MediaCalendar* m_calendar = nullptr;
    QVariantAnimation* m_slide = nullptr;
    QPixmap m_previous;
    int m_direction = 0;
    qreal m_progress = 1.0;
};

} // namespace orvanta
