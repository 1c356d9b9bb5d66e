#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QPropertyAnimation;
class QScrollArea;
class QToolButton;

namespace orvanta {

class SlideshowPageController;
class SlideshowPager;
class SlideshowPictureView;
class SlideshowThumbnailWidget;
class SlideshowZoomTransform;

// The slideshow itself: one page per picture with zoom and pan (swiping is off while the shown
// picture is magnified), previous and next buttons, the arrow keys, and below, outside full
// screen, the strip of thumbnails that keeps the shown one centred.
//
// The shown position is the application-wide index slot: every way of moving (swipe, keys,
// buttons, thumbnails, deletion, pushed events) writes the slot, and the view follows it: the
// zoom is reset at once, then the strip scrolls and the pages move to it.
class SlideshowSectionData : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripHeightPx = 80;
    static constexpr int kStripPaddingPx = 4;
    static constexpr int kThumbnailStepExtraPx = 8;
    static constexpr int kPageMoveMs = 250;
    static constexpr int kStripScrollMs = 300;

    SlideshowSectionData(QList<MediaEntity> medias, PatientEntity patient, QWidget* parent);
    ~SlideshowSectionData() override;

    // Another picture list (the patient's list changed).
    void setMedias(QList<MediaEntity> medias);
    const QList<MediaEntity>& medias() const { return m_medias; }

    // Whether count thumbnails of this side need more than the available width.
    static bool stripOverflows(int count, int sidePx, int availableWidthPx);
    // Where the strip scrolls to put thumbnail index in the middle of its viewport.
    static int stripScrollTarget(int index, int sidePx, int viewportWidthPx, int minExtentPx,
                                 int maxExtentPx);

    void scrollToIndex(int index, bool animated = true);
    void resetZoomAndPan();

    SlideshowPager* pager() const { return m_pager; }
    SlideshowZoomTransform* zoom() const { return m_zoom; }
    bool isZoomed() const { return m_zoomed; }
    SlideshowPictureView* pageView(int index) const;
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* exitFullscreenButton() const { return m_exitFullscreen; }
    QWidget* strip() const { return m_strip; }
    QScrollArea* stripScroll() const { return m_stripScroll; }
    QList<SlideshowThumbnailWidget*> thumbnails() const { return m_thumbnails; }
    int thumbnailSide() const { return m_side; }
    bool isStripOverflowing() const { return m_overflows; }
    const std::shared_ptr<SlideshowPageController>& pageController() const
    {
        return m_pageController;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPage(int index, QWidget* parent);
    void onPageReported(int page);
    void onIndexChanged(int index);
    void onInteraction(int page);
    void onFullscreenChanged(bool fullscreen);
    void placeOverlays();
    void rebuildStrip();
    void layoutStrip();
    void updateControls();
    void setIndex(int index);
    int index() const;
    QString previewUrl(const MediaEntity& media) const;
    QString thumbnailUrl(const MediaEntity& media) const;

    QList<MediaEntity> m_medias;
    PatientEntity m_patient;
    QString m_userId;
    std::shared_ptr<StateNotifier<int>> m_indexSlot;
    std::shared_ptr<StateNotifier<bool>> m_fullscreenSlot;
    StateSubscription m_indexSubscription;
    StateSubscription m_fullscreenSubscription;

    QWidget* m_pageArea = nullptr;
    SlideshowPager* m_pager = nullptr;
    SlideshowZoomTransform* m_zoom = nullptr;
    bool m_zoomed = false;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_exitFullscreen = nullptr;
    std::shared_ptr<SlideshowPageController> m_pageController;
    bool m_published = false;
    // The index has changed and the pager is not yet turned towards it: a move that ends
    // meanwhile reports a page the index has already left.
    bool m_turnPending = false;

    QWidget* m_divider = nullptr;
    QWidget* m_strip = nullptr;
    QScrollArea* m_stripScroll = nullptr;
    QWidget* m_stripContent = nullptr;
    QList<SlideshowThumbnailWidget*> m_thumbnails;
    QPropertyAnimation* m_stripAnimation = nullptr;
    int m_side = 0;
    bool m_overflows = false;
    bool m_firstScrollPending = true;
};

} // namespace orvanta
