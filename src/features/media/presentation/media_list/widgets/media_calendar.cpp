/*
 * Draws a French month calendar with a mark on days that hold pictures, and reports the day
 * clicked. The calendar owns the state: the focused day, which decides the month shown, the
 * selected day and the marks. The grid widget keeps no dates of its own and asks the calendar for
 * them at each paint and click. Month changes from the arrows and the picker go through
 * setFocusedDay, which bounds the day, adapts the heights and starts the slide. Selecting a day is
 * separate and leaves the month alone.
 */
#include "src/features/media/presentation/media_list/widgets/media_calendar.h"

#include "platform/async/fire_and_forget.h"
#include "platform/widgets/card_dialog.h"
#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"

#include <QComboBox>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvanta {

namespace {
// Fixed, so month and day names do not follow the system's language.
const QLocale kFrench(QLocale::French, QLocale::France);
const QColor kDisabled = QColor::fromRgb(0x9E, 0x9E, 0x9E);
const QColor kWeekendGrey = QColor::fromRgb(0x75, 0x75, 0x75);
const QColor kMarkRed = QColor::fromRgb(0xF4, 0x43, 0x36);
constexpr int kCellRadiusPx = 6;
constexpr int kMarkDiameterPx = 6;

// Reduces a day to its month, so that months compare as plain dates, across years too.
QDate firstOfMonth(const QDate& day)
{
    return QDate(day.year(), day.month(), 1);
}

// The weekday row: first letters, weekend in grey.
class WeekdayRow : public QWidget {
public:
    explicit WeekdayRow(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(MediaCalendar::kWeekdayRowHeightPx);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        const QStringList labels = MediaCalendar::weekdayLabels();
        const qreal cell = width() / 7.0;
        for (int i = 0; i < 7; ++i) {
            // The labels start on Monday, so 5 and 6 are Saturday and Sunday.
            painter.setPen(i >= 5 ? kWeekendGrey : QColor(Qt::black));
            painter.drawText(QRectF(i * cell, 0, cell, height()), Qt::AlignCenter, labels[i]);
        }
    }
};
} // namespace

// Today is taken once, here, unless the caller gives it. The focused day starts from m_today,
// which therefore has to be declared before it.
MediaCalendar::MediaCalendar(QWidget* parent, std::optional<QDate> today)
    : QFrame(parent)
    , m_today(today.value_or(QDate::currentDate()))
    , m_focusedDay(m_today)
{
    setObjectName(QStringLiteral("MediaCalendar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("QFrame#MediaCalendar { background: white; border-radius: 12px; }"
                       "QPushButton#MediaCalendarHeader { background: transparent; border: none;"
                       " color: #1B1B1F; font-size: 16px; padding: 4px 8px; }"
                       "QPushButton#MediaCalendarHeader:hover { color: #1565A0; }"
                       "QToolButton { background: transparent; border: none; border-radius: 16px; }"
                       "QToolButton:hover { background: rgba(21, 101, 160, 20); }"));
    // The height follows from the width, since the day rows are as high as the columns are wide.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kInnerMarginPx, kInnerMarginPx, kInnerMarginPx, kInnerMarginPx);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(kHeaderHeightPx);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    m_previous = new QToolButton(header);
    m_previous->setObjectName(QStringLiteral("MediaCalendarPrevious"));
    m_previous->setIcon(MaterialIcons::icon(QStringLiteral("chevron_left"), 24,
                                            AppThemeData::onSurface(), kDisabled));
    m_previous->setIconSize(QSize(24, 24));
    m_previous->setFixedSize(32, 32);
    m_next = new QToolButton(header);
    m_next->setObjectName(QStringLiteral("MediaCalendarNext"));
    m_next->setIcon(MaterialIcons::icon(QStringLiteral("chevron_right"), 24,
                                        AppThemeData::onSurface(), kDisabled));
    m_next->setIconSize(QSize(24, 24));
    m_next->setFixedSize(32, 32);
    m_headerButton = new QPushButton(header);
    m_headerButton->setObjectName(QStringLiteral("MediaCalendarHeader"));
    m_headerButton->setCursor(Qt::PointingHandCursor);
    headerRow->addWidget(m_previous);
    headerRow->addWidget(m_headerButton, 1, Qt::AlignCenter);
    headerRow->addWidget(m_next);
    connect(m_previous, &QToolButton::clicked, this, &MediaCalendar::showPreviousMonth);
    connect(m_next, &QToolButton::clicked, this, &MediaCalendar::showNextMonth);
    connect(m_headerButton, &QPushButton::clicked, this,
            [this]() { fireAndForget(pickMonthYear()); });

    m_weekdays = new WeekdayRow(this);
    m_days = new MediaCalendarDays(this);
    layout->addWidget(header);
    layout->addWidget(m_weekdays);
    layout->addWidget(m_days);
    // Comes last, as it needs both arrows and the title button.
    refreshHeader();
}

QWidget* MediaCalendar::daysWidget() const
{
    return m_days;
}

// Runs from Monday to Sunday and gives L, M, M, J, V, S, D.
QStringList MediaCalendar::weekdayLabels()
{
    QStringList labels;
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
        labels.append(kFrench.dayName(day, QLocale::NarrowFormat).left(1).toUpper());
    }
    return labels;
}

QString MediaCalendar::headerText() const
{
    return kFrench.toString(m_focusedDay, QStringLiteral("MMMM yyyy"));
}

// Must run after each change of the focused day. The last month is compared by its first day:
// against kLastDay itself, the next arrow would stay enabled within the last month.
void MediaCalendar::refreshHeader()
{
    m_headerButton->setText(headerText());
    m_previous->setEnabled(firstOfMonth(m_focusedDay) > kFirstDay);
    m_next->setEnabled(firstOfMonth(m_focusedDay) < firstOfMonth(kLastDay));
}

// The Monday on or before the 1st. If the 1st is a Thursday, day 4 of the week, the grid starts 3
// days earlier, in the previous month.
QDate MediaCalendar::firstShownDay() const
{
    const QDate first = firstOfMonth(m_focusedDay);
    return first.addDays(-(first.dayOfWeek() - Qt::Monday));
}

// Rounds up to whole weeks. A 31-day month starting on a Thursday gives (3 + 31 + 6) / 7 = 5 rows,
// one starting on a Saturday 6, and a 28-day February starting on a Monday 4.
int MediaCalendar::shownWeeks() const
{
    const QDate first = firstOfMonth(m_focusedDay);
    const int leading = first.dayOfWeek() - Qt::Monday;
    return (leading + first.daysInMonth() + 6) / 7;
}

// One seventh of the inner width, rounded down, and at least 1 so that a very narrow widget still
// gets a valid height.
int MediaCalendar::rowHeight() const
{
    return std::max(1, (width() - 2 * kInnerMarginPx) / 7);
}

// Has to add up what the constructor stacks, with the same row height as rowHeight. A further part
// in the layout needs its term here. The result also depends on the month shown, through its
// number of weeks.
int MediaCalendar::heightForWidth(int width) const
{
    const int row = std::max(1, (width - 2 * kInnerMarginPx) / 7);
    return 2 * kInnerMarginPx + kHeaderHeightPx + kWeekdayRowHeightPx + shownWeeks() * row;
}

QSize MediaCalendar::sizeHint() const
{
    const int width = 260;
    return {width, heightForWidth(width)};
}

// Setting the fixed height can cause another resize, but the width is then the same and so is the
// height, so it settles.
void MediaCalendar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_days->setFixedHeight(shownWeeks() * rowHeight());
    setFixedHeight(heightForWidth(width()));
}

QRect MediaCalendar::dayCellRect(const QDate& day) const
{
    const qint64 index = firstShownDay().daysTo(day);
    if (index < 0 || index >= shownWeeks() * 7) {
        return {};
    }
    // Kept fractional so that rounding does not add up: in a grid 230 wide the last column starts
    // at 197, where whole cells of 32 would put it at 192.
    const qreal cell = m_days->width() / 7.0;
    const int row = rowHeight();
    const int column = static_cast<int>(index % 7);
    const int line = static_cast<int>(index / 7);
    return QRect(static_cast<int>(column * cell), line * row, static_cast<int>(cell), row);
}

void MediaCalendar::setDayMarks(const DayMarks& marks)
{
    m_marks = marks;
    m_days->update();
}

// Ignores an invalid day or one out of range. The signal goes out even when the day is already
// selected, so a second click can scroll the list back to it.
void MediaCalendar::clickDay(const QDate& day)
{
    if (!day.isValid() || day < kFirstDay || day > kLastDay) {
        return;
    }
    // The selected day changes; the shown month stays.
    m_selectedDay = day;
    m_days->update();
    Q_EMIT daySelected(day);
}

// A direction of 1 slides the new month in from the right, -1 from the left, and 0 changes it
// without a slide. The signal goes out only when the month differs, after all the state is
// updated.
void MediaCalendar::setFocusedDay(const QDate& day, int direction)
{
    // Callers may pass a day beyond the range, and it lands on the nearest bound.
    const QDate bounded = std::clamp(day, kFirstDay, kLastDay);
    const bool monthChanged = firstOfMonth(bounded) != firstOfMonth(m_focusedDay);
    QPixmap previous;
    if (monthChanged && m_days->isVisible() && direction != 0) {
        // Taken before m_focusedDay changes, because the grid paints from it. During a running
        // slide this grabs the half-moved image, and the next slide goes on from there.
        previous = m_days->grab();
    }
    m_focusedDay = bounded;
    refreshHeader();
    // The new month may have another number of weeks, so both heights are set again.
    m_days->setFixedHeight(shownWeeks() * rowHeight());
    setFixedHeight(heightForWidth(width()));
    if (!previous.isNull()) {
        m_days->animateFrom(previous, direction);
    }
    m_days->update();
    if (monthChanged) {
        Q_EMIT shownMonthChanged(m_focusedDay);
    }
}

// Steps from the 1st, a day each month has, so no step is shortened as it would be from the 31st.
void MediaCalendar::showPreviousMonth()
{
    setFocusedDay(firstOfMonth(m_focusedDay).addMonths(-1), -1);
}

void MediaCalendar::showNextMonth()
{
    setFocusedDay(firstOfMonth(m_focusedDay).addMonths(1), 1);
}

// Suspends while the dialog is open, during which the calendar itself may be destroyed. After the
// wait, no member may be touched before self is checked.
QCoro::Task<> MediaCalendar::pickMonthYear()
{
    QPointer<MediaCalendar> self(this);
    auto* dialog = new CardDialog(this, kPickerTitle);
    dialog->setObjectName(QStringLiteral("MonthYearDialog"));
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* month = new QComboBox(dialog->card());
    month->setObjectName(QStringLiteral("MonthField"));
    for (int m = 1; m <= 12; ++m) {
        month->addItem(kFrench.standaloneMonthName(m, QLocale::LongFormat).toLower(), m);
    }
    // Set before the handlers are connected. Without a change by the user, the values read from
    // the focused day below stand.
    month->setCurrentIndex(m_focusedDay.month() - 1);
    auto* year = new QComboBox(dialog->card());
    year->setObjectName(QStringLiteral("YearField"));
    for (int y = kFirstDay.year(); y <= kLastDay.year(); ++y) {
        year->addItem(QString::number(y), y);
    }
    // Item 0 is the first allowed year: if that were 2000, then 2024 would be item 24.
    year->setCurrentIndex(m_focusedDay.year() - kFirstDay.year());
    for (QComboBox* field : {month, year}) {
        field->setStyleSheet(QStringLiteral("QComboBox { border: 1px solid #74777F;"
                                            " border-radius: 4px; padding: 8px 12px; }"));
        row->addWidget(field, 1);
    }
    dialog->contentLayout()->addLayout(row);
    dialog->addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    dialog->setDefaultButton(dialog->addButton(QStringLiteral("OK"), QDialog::Accepted));
    // The chosen values are read before the dialog goes.
    int chosenMonth = m_focusedDay.month();
    int chosenYear = m_focusedDay.year();
    // The locals captured by reference live in the coroutine's frame, which is kept across the
    // wait.
    connect(month, &QComboBox::currentIndexChanged, dialog,
            [&chosenMonth, month]() { chosenMonth = month->currentData().toInt(); });
    connect(year, &QComboBox::currentIndexChanged, dialog,
            [&chosenYear, year]() { chosenYear = year->currentData().toInt(); });
    const int answer = co_await dialog->showAndWait();
    if (!self || answer != QDialog::Accepted) {
        co_return;
    }
    const QDate chosen(chosenYear, chosenMonth, 1);
    // Choosing the month already shown passes 1, but without a month change there is neither a
    // slide nor a signal.
    setFocusedDay(chosen, chosen < firstOfMonth(m_focusedDay) ? -1 : 1);
}

MediaCalendarDays::MediaCalendarDays(MediaCalendar* calendar)
    : QWidget(calendar)
    , m_calendar(calendar)
{
    setObjectName(QStringLiteral("MediaCalendarDays"));
    setCursor(Qt::PointingHandCursor);
}

// The animation is made on first use and then reused. Stopping it midway does not emit finished,
// so the image stored above is not cleared by the restart.
void MediaCalendarDays::animateFrom(const QPixmap& previous, int direction)
{
    m_previous = previous;
    m_direction = direction;
    if (!m_slide) {
        m_slide = new QVariantAnimation(this);
        m_slide->setStartValue(0.0);
        m_slide->setEndValue(1.0);
        m_slide->setDuration(MediaCalendar::kMonthAnimationMs);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_progress = value.toReal();
            update();
        });
        connect(m_slide, &QVariantAnimation::finished, this, [this]() {
            m_previous = {};
            m_progress = 1.0;
            update();
        });
    }
    m_slide->stop();
    // Set by hand so that a paint before the first tick already shows the old month in full.
    m_progress = 0.0;
    m_slide->start();
}

void MediaCalendarDays::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Both months move together. At half of a width of 210 with direction 1, the old image stands
    // at -105 and the new month at 105; with -1 the signs are swapped.
    if (!m_previous.isNull() && m_progress < 1.0) {
        const int shift = static_cast<int>(width() * m_progress);
        painter.drawPixmap(QPoint(-m_direction * shift, 0), m_previous);
        painter.translate(m_direction * (width() - shift), 0);
    }
    paintDays(painter);
}

// Paints each cell in layers: the selection fill, the number, then the mark.
void MediaCalendarDays::paintDays(QPainter& painter)
{
    const QDate first = m_calendar->firstShownDay();
    const int count = m_calendar->shownWeeks() * 7;
    const int shownMonth = m_calendar->focusedDay().month();
    const QColor primary = AppThemeData::primary();
    QColor selectedFill = primary;
    selectedFill.setAlphaF(0.2);
    QFont font = painter.font();
    font.setPixelSize(14);
    for (int i = 0; i < count; ++i) {
        const QDate day = first.addDays(i);
        const QRectF cell = m_calendar->dayCellRect(day).adjusted(2, 2, -2, -2);
        const bool isToday = day == m_calendar->today();
        const bool isSelected = m_calendar->selectedDay() && *m_calendar->selectedDay() == day;
        // Comparing the month number is enough, as the grid spans six weeks at most and cannot
        // reach the same month of another year.
        const bool outside = day.month() != shownMonth;
        const bool hasPictures = m_calendar->dayMarks().value(day, 0) > 0;
        if (isSelected) {
            QPainterPath path;
            path.addRoundedRect(cell, kCellRadiusPx, kCellRadiusPx);
            painter.fillPath(path, selectedFill);
        }
        font.setBold(isToday || isSelected);
        painter.setFont(font);
        // Today's colour wins over the grey of a neighbouring month.
        painter.setPen(isToday ? primary : outside ? kDisabled : AppThemeData::onSurface());
        // Keeps the number clear of the mark. In a cell 28 high the box ends at about 17, while
        // the mark, centred at about 22 with a radius of 3, begins at about 19.
        const QRectF numberBox(cell.x(), cell.y() + cell.height() * 0.12, cell.width(),
                               cell.height() * 0.5);
        painter.drawText(numberBox, Qt::AlignHCenter | Qt::AlignTop, QString::number(day.day()));
        if (hasPictures) {
            // The missing pen does not carry over, since the pen is set anew for each number.
            painter.setPen(Qt::NoPen);
            painter.setBrush(kMarkRed);
            const QPointF centre(cell.center().x(), cell.bottom() - cell.height() * 0.2);
            painter.drawEllipse(centre, kMarkDiameterPx / 2.0, kMarkDiameterPx / 2.0);
            painter.setBrush(Qt::NoBrush);
        }
    }
}

// Walks the same rectangles as the painting, 42 at most, and always for the new month, even during
// a slide. A point that rounding leaves between two cells belongs to no day and does nothing.
void MediaCalendarDays::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QDate first = m_calendar->firstShownDay();
    for (int i = 0; i < m_calendar->shownWeeks() * 7; ++i) {
        const QDate day = first.addDays(i);
        if (m_calendar->dayCellRect(day).contains(event->position().toPoint())) {
            m_calendar->clickDay(day);
            return;
        }
    }
}

} // namespace orvanta
