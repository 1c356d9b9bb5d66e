#pragma once

#include "platform/state/async_value.h"
#include "platform/state/state_notifier.h"
#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace orvanta {

class MediaListNotifier;

// The slideshow's body, chosen by the patient's picture list: the list's loading panel, its
// error panel with "Réessayer", nothing for an empty list, else the slideshow itself.
class SlideshowSectionState : public QWidget {
    Q_OBJECT
public:
    SlideshowSectionState(PatientEntity patient, QWidget* parent);

    // The view shown now (MediaListSectionLoading, MediaListSectionError, SlideshowSectionData)
    // or null for an empty list.
    QWidget* current() const { return m_current; }

private:
    void showValue(const AsyncValue<QList<MediaEntity>>& value);

    PatientEntity m_patient;
    std::shared_ptr<MediaListNotifier> m_list;
    StateSubscription m_subscription;
    QPointer<QWidget> m_current;
    int m_shownKind = -1;
};

} // namespace orvanta
