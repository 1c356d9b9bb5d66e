/*
 * Shows one patient's picture list as one of four panels and swaps the panel when the kind of
 * value changes. Each value of the list goes through showValue, which updates a loaded view in
 * place or builds another panel and drops the old one. The loaded view groups the pictures by day
 * and keeps three things in step: the list items, the calendar marks and the index from day to
 * item. A clicked day and a pending scroll date both end in the same scroll by that index. A view
 * on its way out is retired, so that the date goes to its successor.
 */
#include "src/features/media/presentation/media_list/sections/media_list_section_state.h"

#include "platform/async/fire_and_forget.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/lazy_item_list.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/wheel_scrolls_page.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/error_display_helper.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/core/services/platform_adaptation_service.h"
#include "src/features/auth/presentation/widgets/progress_ring.h"
#include "src/features/media/domain/utils/media_utils.h"
#include "src/features/media/presentation/comparison/widgets/media_comparison_drop_zone.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/providers/media_list_scroll_provider.h"
#include "src/features/media/presentation/media_list/widgets/media_calendar.h"
#include "src/features/media/presentation/media_list/widgets/media_list_drop_zone.h"
#include "src/features/media/presentation/slideshow/providers/slideshow_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {
// Kept in m_shownKind as an int, where -1 matches none of these and so forces a new panel.
enum Kind { Loading, Failed, Empty, Data };

QLabel* centredText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // The error panel words a server's message: shown as it is.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #44474F; font-size: 15px;"));
    return label;
}

// The pixmap is drawn for the pixel ratio that parent has now, so parent must not be null.
QLabel* iconLabel(const QString& name, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(MaterialIcons::pixmap(name, 64, colour, parent->devicePixelRatioF()));
    return label;
}
} // namespace

// The list is read once, for the id of this patient, and held for the life of the section. The
// layout has to exist before the subscription, as showValue adds its panel to it.
MediaListSectionState::MediaListSectionState(PatientEntity patient, QWidget* parent)
    : QWidget(parent)
    , m_patient(std::move(patient))
{
    setObjectName(QStringLiteral("MediaListSectionState"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = AppScope::instance().read(mediaListNotifierProvider(), m_patient.id);
    m_subscription = StateSubscription(
        m_list, [this](const MediaListValue& value) { showValue(value); }, true);
}

// Expects the same patient id as before, because m_list is not read again. An equal copy changes
// nothing. For another copy the shown kind is reset, so that even a loaded list is built anew: its
// tiles, drop zones and tap action hold the patient they were made with.
void MediaListSectionState::setPatient(const PatientEntity& patient)
{
    if (patient == m_patient) {
        return;
    }
    m_patient = patient;
    m_shownKind = -1;
    showValue(m_list->state());
}

void MediaListSectionState::showValue(const MediaListValue& value)
{
    // The order decides: a value that is loading shows the loading panel whatever else it holds,
    // and value() is asked only once loading and error are ruled out.
    const int kind = value.isLoading()         ? Loading
                     : value.hasError()        ? Failed
                     : value.value().isEmpty() ? Empty
                                               : Data;
    // Data after data keeps the widget, and with it the scroll position and the calendar's month.
    // The cast holds because m_shownKind is Data only while m_current is the loaded view.
    if (kind == Data && m_shownKind == Data && m_current) {
        static_cast<MediaListSectionData*>(m_current.data())->setMedias(value.value());
        return;
    }
    QWidget* next = nullptr;
    if (kind == Loading) {
        next = new MediaListSectionLoading(this);
    } else if (kind == Failed) {
        next = new MediaListSectionError(m_patient, value.errorPtr(), this);
    } else if (kind == Empty) {
        next = new MediaListSectionEmpty(m_patient, this);
    } else {
        // The tap action is handed on to the tiles, so it checks that the section still exists
        // before it uses it.
        QPointer<MediaListSectionState> self(this);
        const PatientEntity patient = m_patient;
        next = new MediaListSectionData(
            m_patient, value.value(),
            [self, patient](const MediaEntity& media) {
                if (!self) {
                    return;
                }
                // The index is looked up at the click, not when the tile is built, since pictures
                // may have come or gone in between. It counts in the whole list, not within the
                // day: the first picture of the second day, after a day of 3, has index 3 if the
                // list is in the same order as the groups.
                const MediaListValue current = self->m_list->state();
                const QList<MediaEntity> pictures =
                    current.hasData() ? current.value() : QList<MediaEntity>();
                const int index = static_cast<int>(pictures.indexOf(media));
                // The list changed since the tile was built: nothing to open.
                if (index < 0) {
                    return;
                }
                // The shared index is set before the signal, so whoever opens the slideshow on it
                // already finds the right picture.
                AppScope::instance().read(slideshowCurrentIndexStateProvider())->setState(index);
                Q_EMIT self->slideshowRequested(patient, index);
            },
            this);
    }
    if (auto* data = qobject_cast<MediaListSectionData*>(m_current.data())) {
        // A list on its way out leaves a pending scroll date to the one that follows.
        data->retire();
    }
    // Hidden at once, so the layout gives its room to the next panel, but deleted only later: the
    // change may come from a handler of that very panel, such as the click on its retry button.
    if (m_current) {
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = next;
    m_shownKind = kind;
    layout()->addWidget(next);
    next->show();
}

MediaListSectionLoading::MediaListSectionLoading(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MediaListSectionLoading"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(new ProgressRing(36, 4, AppThemeData::primary(), this), 0, Qt::AlignCenter);
    layout->addSpacing(16);
    layout->addWidget(centredText(QStringLiteral("Chargement de la liste des photos..."), this));
    layout->addStretch(1);
}

// The panel keeps only the message and the patient's id. A retry asks the list to refresh, and the
// section replaces this panel when the list's value changes.
MediaListSectionError::MediaListSectionError(PatientEntity patient, std::exception_ptr failure,
                                             QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MediaListSectionError"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(iconLabel(QStringLiteral("error_outline"), AppThemeData::error(), this));
    QLabel* text = centredText(ErrorDisplayHelper::getErrorMessage(failure), this);
    text->setObjectName(QStringLiteral("MediaListErrorText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    m_retry = new QPushButton(QStringLiteral("Réessayer"), this);
    m_retry->setProperty("primary", true);
    layout->addWidget(m_retry, 0, Qt::AlignCenter);
    layout->addStretch(1);
    const QString patientId = patient.id;
    connect(m_retry, &QPushButton::clicked, this, [this, patientId]() {
        // The refresh may lead to this panel being replaced, so it is used for the snackbar only
        // if it is still there.
        QPointer<MediaListSectionError> self(this);
        try {
            std::shared_ptr<MediaListNotifier> list =
                AppScope::instance().read(mediaListNotifierProvider(), patientId);
            // The catch below sees only what is thrown before this call returns; a later failure
            // of the refresh does not pass through it.
            fireAndForget(list->refresh());
        } catch (...) {
            if (self) {
                SnackbarController::showErrorSnackbar(self, std::current_exception());
            }
        }
    });
}

// The whole message area is a drop zone. Its reports go to parent, the section, which outlives
// this panel.
MediaListSectionEmpty::MediaListSectionEmpty(PatientEntity patient, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MediaListSectionEmpty"));
    auto* message = new QWidget();
    auto* inner = new QVBoxLayout(message);
    inner->addStretch(1);
    inner->addWidget(iconLabel(QStringLiteral("photo_library"), AppThemeData::outline(), message));
    inner->addWidget(centredText(QStringLiteral("Ce patient n'a encore aucune photo"), message));
    inner->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* zone = new MediaListDropZone(message, std::move(patient), this);
    // The list that the first upload brings replaces this panel; the drop's outcome shows on.
    zone->setReportContext(parent);
    layout->addWidget(zone);
}

// Builds the day list at the left and the side panel at the right, all inside one drop zone. The
// list and the calendar must both exist before regroup, which fills them.
MediaListSectionData::MediaListSectionData(PatientEntity patient, QList<MediaEntity> medias,
                                           MediaTapAction onTap, QWidget* parent)
    : QWidget(parent)
    , m_patient(std::move(patient))
    , m_medias(std::move(medias))
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("MediaListSectionData"));
    auto* body = new QWidget();
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(16, 8, 16, 0);
    row->setSpacing(16);
    m_list = new LazyItemList(body);
    m_list->setSpacing(kDayGapPx);
    row->addWidget(m_list, 1);
    auto* panelScroll = new QScrollArea(body);
    letWheelScrollPage(panelScroll);
    panelScroll->setObjectName(QStringLiteral("MediaListSidePanel"));
    panelScroll->setFrameShape(QFrame::NoFrame);
    panelScroll->setWidgetResizable(true);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelScroll->setFixedWidth(kSidePanelWidthPx);
    auto* panel = new QWidget(panelScroll);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_calendar = new MediaCalendar(panel);
    panelLayout->addWidget(m_calendar);
    m_comparison = new MediaComparisonDropZone(m_patient, panel);
    panelLayout->addWidget(m_comparison);
    panelLayout->addStretch(1);
    panelScroll->setWidget(panel);
    row->addWidget(panelScroll);
    // An explicit minimum replaces the scroll area's own minimum size hint, so the side panel does
    // not force a height on the page and scrolls instead.
    panelScroll->setMinimumHeight(1);
    m_sidePanel = panelScroll;
    connect(m_calendar, &MediaCalendar::daySelected, this, &MediaListSectionData::onDaySelected);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MediaListDropZone(body, m_patient, this));
    regroup();

    m_scrollDate = StateSubscription(
        AppScope::instance().read(mediaListScrollDateProvider(), m_patient),
        [this](const std::optional<QDateTime>& date) {
            if (date) {
                // After the next frame, when the list has its size.
                QPointer<MediaListSectionData> self(this);
                // The posted call reads the date again rather than carrying this one, so two calls
                // waiting at once still scroll only once.
                QTimer::singleShot(0, this, [self]() {
                    if (self) {
                        self->consumeScrollDate();
                    }
                });
            }
        },
        true);
}

void MediaListSectionData::setMedias(QList<MediaEntity> medias)
{
    m_medias = std::move(medias);
    regroup();
}

// Rebuilds all that derives from m_medias. With 3 pictures on the 12th and 1 on the 10th, the
// groups are 0 and 1, the index maps the 12th to 0 and the 10th to 1, and the calendar gets the
// marks 3 and 1.
void MediaListSectionData::regroup()
{
    m_groups = MediaUtils::groupMediaByDate(m_medias);
    m_indexByDate.clear();
    MediaCalendar::DayMarks marks;
    for (int i = 0; i < m_groups.size(); ++i) {
        const QDate day = m_groups[i].date.date();
        m_indexByDate.insert(day, i);
        marks.insert(day, static_cast<int>(m_groups[i].medias.size()));
    }
    m_calendar->setDayMarks(marks);
    QPointer<MediaListSectionData> self(this);
    // Read before the items are replaced, to be put back afterwards.
    const int previous = m_list->scrollOffset();
    // Both functions look into m_groups when called, not into a copy. Whoever changes m_groups
    // must therefore set the items again in the same step, or an index could point past its end.
    m_list->setItems(static_cast<int>(m_groups.size()),
                     {[self](int index, int width) {
                          return self ? MediaGroupWidget::heightFor(
                                            static_cast<int>(self->m_groups[index].medias.size()),
                                            width)
                                      : 0;
                      },
                      [self](int index, QWidget* parent) -> QWidget* {
                          if (!self) {
                              return nullptr;
                          }
                          return new MediaGroupWidget(self->m_groups[index], self->m_patient,
                                                      self->m_onTap, parent);
                      }});
    // A change in place (a picture added or removed) keeps the place in the list.
    m_list->verticalScrollBar()->setValue(previous);
}

// Two steps are needed: the cancel stops further dates, and the flag stops a call that the timer
// has already posted.
void MediaListSectionData::retire()
{
    m_scrollDate.cancel();
    m_retired = true;
}

// Takes the date out of the shared slot and scrolls to its day. A date whose day holds no pictures
// is consumed as well, without a scroll.
void MediaListSectionData::consumeScrollDate()
{
    if (m_retired) {
        return;
    }
    std::shared_ptr<MediaListScrollDateState> slot =
        AppScope::instance().read(mediaListScrollDateProvider(), m_patient);
    const std::optional<QDateTime> date = slot->state();
    if (!date) {
        return;
    }
    // Emptying the slot may call the subscription above, which ignores an empty date, so this does
    // not loop.
    slot->setState(std::nullopt);
    onDaySelected(date->date());
}

// Serves both the calendar and the scroll date. A day without pictures has no entry, and the list
// stays where it is.
void MediaListSectionData::onDaySelected(const QDate& date)
{
    const auto found = m_indexByDate.constFind(date);
    if (found == m_indexByDate.constEnd()) {
        return;
    }
    m_list->scrollToIndex(found.value(), kScrollMs);
}

// An area of 1000 by 400 is just enough. At 999 by 900 or 1200 by 399 the panel shows only if the
// window's width counts as a tablet's.
bool MediaListSectionData::showsSidePanel(QSize area, int windowWidth)
{
    const bool tablet =
        PlatformAdaptationService::deviceTypeForWidth(windowWidth) == DeviceType::Tablet;
    return (area.width() >= 1000 && area.height() >= 400) || tablet;
}

// Asks relative to this widget, so the answer is right even while the page itself is not on
// screen.
bool MediaListSectionData::isSidePanelShown() const
{
    return m_sidePanel->isVisibleTo(this);
}

// The room is measured on this widget, but the device type on the whole window, which may be wider
// than the list area.
void MediaListSectionData::updateSidePanel()
{
    const int windowWidth = window() ? window()->width() : width();
    m_sidePanel->setVisible(showsSidePanel(size(), windowWidth));
}

void MediaListSectionData::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateSidePanel();
}

// The window around the widget may have changed since the last resize, so the choice is made again
// on showing.
void MediaListSectionData::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateSidePanel();
}

} // namespace orvanta
