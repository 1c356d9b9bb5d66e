#pragma once

#include "src/developer_pages/test_list_row.h"
#include "src/developer_pages/test_userstory.h"
#include "src/features/home/presentation/widgets/titled_page.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QList>

namespace orvanta {

class AppScope;
class PatientListSectionStateLayout;
class TestPageColumn;

// A patient as the test pages list it: the full name in bold, the id as selectable text and
// the date ("dd/MM/yyyy – HH:mm") in 12 px.
class PatientEntityWidget : public TestListRow {
    Q_OBJECT
public:
    PatientEntityWidget(const PatientEntity& patient, QWidget* parent);

    static TestListRowTexts textsFor(const PatientEntity& patient);
    static TestUserstory::ContentBuilder content(const PatientEntity& patient);
    // "No patients found" for none, else one row per patient in the given order.
    static TestUserstory::ContentBuilder listContent(const QList<PatientEntity>& patients);
};

// Drives the patient services by hand, titled "Patient tests": the patient list's display
// states ("UI"), the current patient ("Service") and the patient use cases and flows
// ("Userstory"). Every button shows its outcome on a sheet.
class PageTestPatient : public TitledPage {
    Q_OBJECT
public:
    PageTestPatient(AppScope& scope, QWidget* parent);

    TestPageColumn* column() const { return m_column; }

    // The fixed patients the buttons work with; the date is now.
    static PatientEntity currentTestPatient();
    static PatientEntity deleteTestPatient(const QString& id);

    QCoro::Task<> onUIPatientListStatesClicked();
    QCoro::Task<> onGetCurrentPatientClicked();
    QCoro::Task<> onSetCurrentPatientClicked();
    QCoro::Task<> onResetCurrentPatientClicked();
    QCoro::Task<> onUsecaseGetPatientsClicked();
    QCoro::Task<> onCreatePatientClicked();
    QCoro::Task<> onDeletePatientClicked();

private:
    AppScope& m_scope;
    TestPageColumn* m_column = nullptr;
};

// "Patient list states": the home page's patient list layout in its four states, one above the
// other, each taking an equal share of the height.
class PatientListStatesPage : public TitledPage {
    Q_OBJECT
public:
    static inline const QString kErrorText = QStringLiteral("Test d'une erreur");

    PatientListStatesPage(AppScope& scope, QWidget* parent);

    // The four previews, top to bottom.
    QList<PatientListSectionStateLayout*> previews() const { return m_previews; }
    static PatientEntity previewPatient();

private:
    QList<PatientListSectionStateLayout*> m_previews;
};

} // namespace orvanta
