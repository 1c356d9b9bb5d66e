#pragma once

#include "platform/state/async_value.h"
#include "platform/state/state_notifier.h"
#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/media/domain/entities/media_group_model.h"
#include "src/features/media/presentation/media_list/widgets/media_group_widget.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPushButton;

namespace orvanta {

class LazyItemList;
class MediaCalendar;
class MediaComparisonDropZone;
class MediaListNotifier;

// The body of a patient's page: the patient's pictures by day, or the loading panel, the error
// panel with "Réessayer", or the empty message. It follows the patient's picture list.
class MediaListSectionState : public QWidget {
    Q_OBJECT
public:
    MediaListSectionState(PatientEntity patient, QWidget* parent);

    // Another copy of the patient (the page's, after an edit made from the page): the view is
    // built anew for it.
    void setPatient(const PatientEntity& patient);
    const PatientEntity& patient() const { return m_patient; }

    // The view shown now: MediaListSectionLoading, ...Error, ...Empty or ...Data.
    QWidget* current() const { return m_current; }

Q_SIGNALS:
    // A picture tile was clicked outside selection mode: the slideshow opens on index.
    void slideshowRequested(const PatientEntity& patient, int index);

private:
    void showValue(const AsyncValue<QList<MediaEntity>>& value);

    PatientEntity m_patient;
    std::shared_ptr<MediaListNotifier> m_list;
    StateSubscription m_subscription;
    QPointer<QWidget> m_current;
    int m_shownKind = -1;
};

class MediaListSectionLoading : public QWidget {
    Q_OBJECT
public:
    explicit MediaListSectionLoading(QWidget* parent);
};

class MediaListSectionError : public QWidget {
    Q_OBJECT
public:
    MediaListSectionError(PatientEntity patient, std::exception_ptr failure, QWidget* parent);
    QPushButton* retryButton() const { return m_retry; }

private:
    QPushButton* m_retry = nullptr;
};

class MediaListSectionEmpty : public QWidget {
    Q_OBJECT
public:
    MediaListSectionEmpty(PatientEntity patient, QWidget* parent);
};

// The loaded list: one item per day, newest first, built only when in view, with the side
// panel (the calendar above the comparison drop zone) when there is room. A pending scroll date is
// consumed once.
class MediaListSectionData : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSidePanelWidthPx = 260;
    static constexpr int kDayGapPx = 24;
    static constexpr int kScrollMs = 300;

    MediaListSectionData(PatientEntity patient, QList<MediaEntity> medias, MediaTapAction onTap,
                         QWidget* parent);

    // Another picture list (the holder's value changed).
    void setMedias(QList<MediaEntity> medias);
    const QList<MediaGroupModel>& groups() const { return m_groups; }
    LazyItemList* list() const { return m_list; }
    MediaCalendar* calendar() const { return m_calendar; }
    MediaComparisonDropZone* comparisonDropZone() const { return m_comparison; }
    bool isSidePanelShown() const;
    // Whether the side panel is shown for a list area of this size in a window this wide.
    static bool showsSidePanel(QSize area, int windowWidth);
    // Stops following the scroll date (the list is being replaced).
    void retire();
    // Scrolls to the day of date when it holds pictures.
    void onDaySelected(const QDate& date);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void regroup();
    void updateSidePanel();
    void consumeScrollDate();

    PatientEntity m_patient;
    QList<MediaEntity> m_medias;
    MediaTapAction m_onTap;
    QList<MediaGroupModel> m_groups;
    QHash<QDate, int> m_indexByDate;
    LazyItemList* m_list = nullptr;
    QWidget* m_sidePanel = nullptr;
    MediaCalendar* m_calendar = nullptr;
    MediaComparisonDropZone* m_comparison = nullptr;
    StateSubscription m_scrollDate;
    bool m_retired = false;
};

} // namespace orvanta
