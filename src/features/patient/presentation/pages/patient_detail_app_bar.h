#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/patient/domain/entities/patient_entity.h"
#include "src/features/patient/presentation/pages/patient_page_media_hooks.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QLabel;
class QMenu;
class QToolButton;

namespace orvanta {

class MediaListNotifier;
class MediaSelectionNotifier;
class UserSettingsNotifier;

// The patient page's app bar, 56 high: a way back, the title (the patient's full name, with
// " - " and its id while additional infos are on, or the number of selected pictures) and the
// page's actions, which change in selection mode.
class PatientDetailAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeightPx = 56;

    PatientDetailAppBar(const PatientEntity& patient, const PatientPageMediaHooks& hooks,
                        QWidget* parent);
    ~PatientDetailAppBar() override;

    // The title for a state of the page.
    static QString titleFor(const PatientEntity& patient, bool showAdditionalInfos,
                            bool selectionMode, int selectedCount);

    // The page's copy of its patient, changed by an edit made from the page.
    void setPatient(const PatientEntity& patient);
    const PatientEntity& patient() const { return m_patient; }

    QString title() const { return m_titleText; }
    QLabel* titleLabel() const { return m_title; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* zoomButton() const { return m_zoom; }
    QToolButton* refreshButton() const { return m_refresh; }
    QToolButton* selectionModeButton() const { return m_selectionMode; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* deleteButton() const { return m_delete; }
    QToolButton* importButton() const { return m_import; }
    QToolButton* selectAllButton() const { return m_selectAll; }
    QToolButton* downloadButton() const { return m_download; }
    QToolButton* deleteSelectedButton() const { return m_deleteSelected; }
    QToolButton* closeSelectionButton() const { return m_closeSelection; }

Q_SIGNALS:
    void backRequested();
    void editRequested();
    void deleteRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* action(const QString& icon, const QString& tooltip, const char* objectName,
                        QWidget* parent = nullptr);
    void render();
    void showTitle();
    QList<MediaEntity> pictures() const;
    QCoro::Task<> reloadPictures();
    using SelectionAction = std::function<QCoro::Task<bool>(
        QWidget* context, PatientEntity patient, QList<MediaEntity> selection, QString userId)>;
    QCoro::Task<> showName();
    // The name "Afficher le nom en grand" shows: the patient's name as the list holds it now.
    QString currentFullName() const;
    QCoro::Task<> download(QString kind);
    // Runs an action on the selection; once it is done, clears the selection and leaves
    // selection mode. A failure shows an error toast.
    QCoro::Task<> runOnSelection(SelectionAction action);
    QCoro::Task<> deleteSelection();
    QCoro::Task<> importPictures();

    PatientEntity m_patient;
    PatientPageMediaHooks m_hooks;
    std::shared_ptr<MediaSelectionNotifier> m_selection;
    std::shared_ptr<UserSettingsNotifier> m_settings;
    std::shared_ptr<MediaListNotifier> m_pictures;
    QString m_titleText;
    QLabel* m_title = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_zoom = nullptr;
    QToolButton* m_refresh = nullptr;
    QToolButton* m_selectionMode = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_import = nullptr;
    QWidget* m_selectionBar = nullptr;
    QToolButton* m_selectAll = nullptr;
    QToolButton* m_download = nullptr;
    QToolButton* m_deleteSelected = nullptr;
    QToolButton* m_closeSelection = nullptr;
    StateSubscription m_selectionSubscription;
    StateSubscription m_settingsSubscription;
    StateSubscription m_picturesSubscription;
};

} // namespace orvanta
