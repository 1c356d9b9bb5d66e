#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

namespace orvanta {

class MediaThumbnailWidget;
class SlideshowAppBar;
class SlideshowSectionState;

// A patient's pictures one at a time on a black page, opened from the picture list on the
// tapped picture. The bar is hidden in full-screen mode; the mode carries over to the next
// slideshow.
class SlideshowPage : public QWidget {
    Q_OBJECT
public:
    SlideshowPage(PatientEntity patient, int initialIndex, QWidget* parent);

    const PatientEntity& patient() const { return m_patient; }
    SlideshowAppBar* appBar() const { return m_appBar; }
    SlideshowSectionState* body() const { return m_body; }

    // Pushes the slideshow of the patient on index onto the navigator that holds context,
    // with the application's page route; completes when it is closed. With a tile's thumbnail,
    // its picture flies from the tile to the slideshow's page while the route runs.
    static QCoro::Task<> open(QWidget* context, PatientEntity patient, int index,
                              MediaThumbnailWidget* heroSource = nullptr);

private:
    PatientEntity m_patient;
    int m_initialIndex = 0;
    SlideshowAppBar* m_appBar = nullptr;
    SlideshowSectionState* m_body = nullptr;
    std::shared_ptr<StateNotifier<bool>> m_fullscreenSlot;
    StateSubscription m_fullscreenSubscription;
};

} // namespace orvanta
