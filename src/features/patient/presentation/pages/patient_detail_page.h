#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"
#include "src/features/patient/presentation/pages/patient_page_media_hooks.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace orvanta {

class InfoBottomBar;
class MobileMediaUploadFab;
class Navigator;
class PatientDetailAppBar;

// One patient's page, opened over the home page. Its patient becomes the current patient as
// the page is made; after its first frame the server hears that this workstation opened the
// patient and the patient's pictures load again. When the page is popped, selection mode is
// left with an empty selection, the comparison set is emptied, the current patient is cleared
// and the server hears that the page closed. A page removed without a pop (sign-out) does none
// of that.
class PatientDetailPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kOpenedFailureLog =
        QStringLiteral("Error notifying patient opened (non-blocking)");
    static inline const QString kClosedFailureLog =
        QStringLiteral("Error notifying patient closed (non-blocking)");

    PatientDetailPage(const PatientEntity& patient, QWidget* parent);
    ~PatientDetailPage() override;

    // The picture screens' part of the page (its body and the picture actions).
    static void setMediaHooks(PatientPageMediaHooks hooks);
    static const PatientPageMediaHooks& mediaHooks();

    // The page's copy of its patient: what the page shows and acts on. An edit made from the
    // page changes it.
    const PatientEntity& patient() const { return m_patient; }
    PatientDetailAppBar* appBar() const { return m_appBar; }
    // Where the picture list view stands (empty until the picture screens give one).
    QWidget* mediaListPlace() const { return m_mediaListPlace; }
    MobileMediaUploadFab* floatingButton() const { return m_fab; }
    InfoBottomBar* bottomBar() const { return m_bottomBar; }

Q_SIGNALS:
    // The page's copy changed (an edit made from the page).
    void patientChanged(const PatientEntity& patient);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    static QCoro::Task<> afterFirstFrame(QPointer<PatientDetailPage> page, PatientEntity patient);
    static QCoro::Task<> notifyClosed();
    void onPopped();
    void setPatient(const PatientEntity& patient);
    QCoro::Task<> edit();
    static QCoro::Task<> editFlow(QPointer<PatientDetailPage> page, PatientEntity patient);
    QCoro::Task<> deletePatient();

    PatientEntity m_patient;
    PatientDetailAppBar* m_appBar = nullptr;
    QWidget* m_mediaListPlace = nullptr;
    MobileMediaUploadFab* m_fab = nullptr;
    InfoBottomBar* m_bottomBar = nullptr;
    QPointer<Navigator> m_navigator;
    bool m_firstFrameDone = false;
    bool m_closed = false;
};

} // namespace orvanta
