#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace orvanta {

class MediaListNotifier;

// The slideshow's bar (black, 56 px): the back arrow, the patient's name (with the picture's
// name when the additional information switch is on), then "Retouche", full screen,
// "Télécharger l'image" and "Supprimer" for the shown picture. Only the back arrow shows while
// the list loads, has failed or is empty.
class SlideshowAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeightPx = 56;

    SlideshowAppBar(PatientEntity patient, QWidget* parent);

    // The index after the shown picture (at clampedIndex) was deleted and the list reloaded
    // with count pictures; none when the slideshow closes.
    static std::optional<int> indexAfterDeletion(int clampedIndex, int count);

    // The picture shown now, when the list holds pictures.
    std::optional<MediaEntity> shownMedia() const;
    QToolButton* backButton() const { return m_back; }
    QLabel* title() const { return m_title; }
    QToolButton* retouchButton() const { return m_retouch; }
    QToolButton* fullscreenButton() const { return m_fullscreen; }
    QToolButton* downloadButton() const { return m_download; }
    QToolButton* deleteButton() const { return m_delete; }
    QMenu* downloadMenu() const { return m_menu; }

    QCoro::Task<> retouch();
    // kind: "raw" or "preview".
    QCoro::Task<> download(QString kind);
    QCoro::Task<> deleteShown();

private:
    void refresh();
    void openDownloadMenu();
    std::optional<int> clampedIndex() const;

    PatientEntity m_patient;
    QToolButton* m_back = nullptr;
    std::shared_ptr<MediaListNotifier> m_list;
    std::shared_ptr<StateNotifier<int>> m_indexSlot;
    std::shared_ptr<StateNotifier<bool>> m_fullscreenSlot;
    StateSubscription m_listSubscription;
    StateSubscription m_indexSubscription;
    StateSubscription m_fullscreenSubscription;
    StateSubscription m_settingsSubscription;
    bool m_showAdditionalInfos = false;
    QWidget* m_content = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_retouch = nullptr;
    QToolButton* m_fullscreen = nullptr;
    QToolButton* m_download = nullptr;
    QToolButton* m_delete = nullptr;
    QPointer<QMenu> m_menu;
};

} // namespace orvanta
