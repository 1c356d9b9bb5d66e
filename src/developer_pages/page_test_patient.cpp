/*
 * Runs the patient services and use cases from buttons and shows the result or the exception on a
 * sheet through TestUserstory::present(). The handlers for the current patient work on the page's
 * scope without suspending; the others await a use case, a dialog flow or a pushed page. Handlers
 * that present after a suspension hold the page in a QPointer. The last class shows the patient
 * list in four fixed states, one below the other, with values set by hand instead of loaded
 * patients.
 */
#include "src/developer_pages/page_test_patient.h"

#include "platform/async/fire_and_forget.h"
#include "platform/async/stack_trace.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "src/core/di/service_locator.h"
#include "src/developer_pages/test_formatters.h"
#include "src/developer_pages/test_page_column.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/home/presentation/utils/home_navigation.h"
#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/domain/usecases/get_patients_use_case.h"
#include "src/features/patient/presentation/controllers/patient_controller.h"
#include "src/features/patient/presentation/state/patient_list_filter_state.h"
#include "src/features/patient/presentation/state/patient_list_sort_state.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state_layout.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {
// The handlers call this inside their try, so an exception from the lookup ends up in the Outcome.
QString currentUserId()
{
    return sl().get<GetCurrentIdUseCase>()->execute();
}
} // namespace

// textsFor() is static because it runs while the base class is still to be constructed.
PatientEntityWidget::PatientEntityWidget(const PatientEntity& patient, QWidget* parent)
    : TestListRow(textsFor(patient), TestListRowStyle{false, true, 14, 12}, parent)
{
    setObjectName(QStringLiteral("PatientEntityWidget"));
}

TestListRowTexts PatientEntityWidget::textsFor(const PatientEntity& patient)
{
    // The id takes the second text, so patients with the same name can be told apart; the third
    // stays empty.
    return {patient.fullName(), patient.id, QString(),
            TestFormatters::listDate(patient.lastModifiedDate)};
}

// Returns a builder that owns a copy of the patient, so it can be called after the caller's
// patient is gone. The parent passed to the builder owns the new row, as usual in Qt.
TestUserstory::ContentBuilder PatientEntityWidget::content(const PatientEntity& patient)
{
    return [patient](QWidget* parent) {
        return new PatientEntityWidget(patient, parent);
    };
}

TestUserstory::ContentBuilder PatientEntityWidget::listContent(const QList<PatientEntity>& patients)
{
    // Gives a text instead of a column without rows.
    if (patients.isEmpty()) {
        return TestUserstory::text(QStringLiteral("No patients found"));
    }
    QList<TestUserstory::ContentBuilder> rows;
    // One builder per patient, in the order of the list: three patients give three rows.
    for (const PatientEntity& patient : patients) {
        rows.append(content(patient));
    }
    return TestUserstory::column(std::move(rows));
}

// The scope is kept as a reference and handed on to the controllers and to the states page, so it
// must outlive this page.
PageTestPatient::PageTestPatient(AppScope& scope, QWidget* parent)
    : TitledPage(QStringLiteral("Patient tests"), parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("PageTestPatient"));
    m_column = new TestPageColumn(this);
    setBody(m_column);
    m_column->addHeading(QStringLiteral("UI"));
    m_column->addButton(QStringLiteral("Patient List States"),
                        [this]() { fireAndForget(onUIPatientListStatesClicked()); });
    m_column->addSpacing(TestPageColumn::kGroupSpacingPx);
    m_column->addHeading(QStringLiteral("Service"));
    m_column->addButton(QStringLiteral("Get Current Patient"),
                        [this]() { fireAndForget(onGetCurrentPatientClicked()); });
    m_column->addButton(QStringLiteral("Set Current Patient"),
                        [this]() { fireAndForget(onSetCurrentPatientClicked()); });
    m_column->addButton(QStringLiteral("Reset Current Patient"),
                        [this]() { fireAndForget(onResetCurrentPatientClicked()); });
    m_column->addSpacing(TestPageColumn::kGroupSpacingPx);
    m_column->addHeading(QStringLiteral("Userstory"));
    m_column->addButton(QStringLiteral("Get Patients"),
                        [this]() { fireAndForget(onUsecaseGetPatientsClicked()); });
    m_column->addButton(QStringLiteral("Create Patient"),
                        [this]() { fireAndForget(onCreatePatientClicked()); });
    m_column->addButton(QStringLiteral("Delete Patient"),
                        [this]() { fireAndForget(onDeletePatientClicked()); });
}

// Uses the same id as PageTestMedia::kTestPatientId, so the two have to be changed together if
// they are to mean the same patient. The date is taken anew on each call.
PatientEntity PageTestPatient::currentTestPatient()
{
    return PatientEntity{QStringLiteral("patient_test"), QStringLiteral("Patient"),
                         QStringLiteral("Test"), QDateTime::currentDateTime()};
}

// Only the id comes from the user. No patient is looked up here, so the names and the date are
// fillers and need not match the stored patient.
PatientEntity PageTestPatient::deleteTestPatient(const QString& id)
{
    return PatientEntity{id, QStringLiteral("TestFirstName"), QStringLiteral("TestLastName"),
                         QDateTime::currentDateTime()};
}

QCoro::Task<> PageTestPatient::onUIPatientListStatesClicked()
{
    Navigator* navigator = navigatorOf(this);
    // Without a navigator around the page there is nowhere to push to, and the click ends with no
    // sheet.
    if (!navigator) {
        co_return;
    }
    // The new page gets the navigator as its parent, not this page. Its scope is the same one, so
    // it reads the same filter and sort state.
    QCoro::Task<QVariant> route =
        navigator->push(new PatientListStatesPage(m_scope, navigator), RouteTransition::Plain);
    co_await route;
}

// Nothing suspends here or in the set and reset handlers below, so they finish within the click
// and pass this to present() directly.
QCoro::Task<> PageTestPatient::onGetCurrentPatientClicked()
{
    TestUserstory::Outcome outcome;
    try {
        const std::optional<PatientEntity> patient =
            sl().get<PatientCurrentController>()->getCurrentPatient(m_scope);
        // An empty optional means that no patient is set and is shown as a text, not as an error.
        outcome.content = patient ? PatientEntityWidget::content(*patient)
                                  : TestUserstory::text(QStringLiteral("No current patient"));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    TestUserstory::present(this, outcome);
    co_return;
}

QCoro::Task<> PageTestPatient::onSetCurrentPatientClicked()
{
    TestUserstory::Outcome outcome;
    try {
        // Changes the current patient in the scope the page was given, so whatever else reads it
        // from that scope sees the test patient until it is set again or reset.
        sl().get<PatientCurrentController>()->setCurrentPatient(currentTestPatient(), m_scope);
        outcome.content = TestUserstory::text(QStringLiteral("Done"));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    TestUserstory::present(this, outcome);
    co_return;
}

QCoro::Task<> PageTestPatient::onResetCurrentPatientClicked()
{
    TestUserstory::Outcome outcome;
    try {
        sl().get<PatientCurrentController>()->resetCurrentPatient(m_scope);
        outcome.content = TestUserstory::text(QStringLiteral("Done"));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    TestUserstory::present(this, outcome);
    co_return;
}

QCoro::Task<> PageTestPatient::onUsecaseGetPatientsClicked()
{
    // Guards the present() call at the end, which runs after the load and may find the page
    // deleted.
    QPointer<QWidget> self(this);
    TestUserstory::Outcome outcome;
    try {
        // The id is fetched before the load because forUserId() needs it; if this throws, no load
        // is started.
        const QString userId = currentUserId();
        const std::shared_ptr<GetPatientsUseCase> useCase = sl().get<GetPatientsUseCase>();
        QCoro::Task<QList<PatientEntity>> load = useCase->forUserId(userId);
        const QList<PatientEntity> patients = co_await std::move(load);
        outcome.content = PatientEntityWidget::listContent(patients);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    TestUserstory::present(self, outcome);
}

QCoro::Task<> PageTestPatient::onCreatePatientClicked()
{
    QPointer<QWidget> self(this);
    // Taken before the first suspension, so the flow gets the scope without going through the
    // page's member.
    AppScope* scope = &m_scope;
    TestUserstory::Outcome outcome;
    try {
        const QString userId = currentUserId();
        const std::shared_ptr<PatientController> controller = sl().get<PatientController>();
        QCoro::Task<std::optional<PatientEntity>> flow =
            controller->createPatientWithDialog(this, *scope, userId);
        const std::optional<PatientEntity> created = co_await std::move(flow);
        // When the flow returns no patient, the Outcome keeps neither content nor failure and is
        // passed to present() like that.
        if (created) {
            outcome.content = PatientEntityWidget::content(*created);
        }
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    TestUserstory::present(self, outcome);
}

// Runs in three steps: ask for the id, let the controller confirm and delete, then show the
// returned flag. The page may disappear during either wait.
QCoro::Task<> PageTestPatient::onDeletePatientClicked()
{
    QPointer<QWidget> self(this);
    AppScope* scope = &m_scope;
    TestUserstory::Outcome outcome;
    try {
        // Stays alive across the prompt's co_await, as it is part of the coroutine frame.
        TestUserstory prompt;
        QCoro::Task<std::optional<QString>> ask =
            prompt.showPromptDialog(this, QStringLiteral("Patient ID"));
        const std::optional<QString> answer = co_await std::move(ask);
        const std::optional<QString> id = TestFormatters::promptedText(answer);
        // Leaves without calling present(), so there is no sheet when no usable id was given or
        // when the page was deleted while the prompt was open.
        if (!id || !self) {
            co_return;
        }
        const QString userId = currentUserId();
        const std::shared_ptr<PatientController> controller = sl().get<PatientController>();
        // This comes after a suspension, so the page is passed as self, which has just been
        // tested, and the scope as the pointer saved above.
        QCoro::Task<bool> flow =
            controller->deletePatientWithConfirmation(self, deleteTestPatient(*id), *scope, userId);
        const bool deleted = co_await std::move(flow);
        // The flag is shown as it came: a flow that returns false gives "Done: false" and not an
        // error sheet. Only an exception counts as a failure.
        outcome.content =
            TestUserstory::text(QStringLiteral("Done: ") +
                                (deleted ? QStringLiteral("true") : QStringLiteral("false")));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    TestUserstory::present(self, outcome);
}

// Builds one cell per state in a body without margins or spacing, with a line between neighbouring
// cells.
PatientListStatesPage::PatientListStatesPage(AppScope& scope, QWidget* parent)
    : TitledPage(QStringLiteral("Patient list states"), parent)
{
    setObjectName(QStringLiteral("PatientListStatesPage"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    using Value = PatientListSectionStateLayout::Value;
    // Pairs of caption and value, shown from top to bottom. An empty caption means no label, which
    // is the case for the two data states: the empty list and the list with one patient.
    const QList<std::pair<QString, Value>> states = {
        {QStringLiteral("Loading State"), Value::loading()},
        {QStringLiteral("Error State"),
         Value::error(std::make_exception_ptr(kErrorText), currentStackTrace())},
        {QString(), Value::data({})},
        {QString(), Value::data({previewPatient()})},
    };
    for (qsizetype index = 0; index < states.size(); ++index) {
        // Skipped for the first cell, so the lines stand only between cells: four states give
        // three lines.
        if (index > 0) {
            auto* divider = new QFrame(body);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: #E1E3EA;"));
            layout->addWidget(divider);
        }
        auto* cell = new QWidget(body);
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(0);
        // No label is created for an empty caption, so the preview starts at the top of its cell.
        if (!states.at(index).first.isEmpty()) {
            auto* label = new QLabel(states.at(index).first, cell);
            label->setObjectName(QStringLiteral("PatientListStateLabel"));
            label->setContentsMargins(16, 8, 16, 4);
            label->setStyleSheet(QStringLiteral("font-weight: 600;"));
            cellLayout->addWidget(label);
        }
        // The filter and sort objects come from the scope, while the patients shown come only from
        // setValue() below.
        auto* preview =
            new PatientListSectionStateLayout(scope.read(patientListFilterStateProvider()),
                                              scope.read(patientListSortStateProvider()),
                                              PatientListSectionState::actionsFor(this), cell);
        preview->setValue(states.at(index).second);
        // The stretch gives the preview the height that the label leaves over.
        cellLayout->addWidget(preview, 1);
        // The cell owns the preview as its Qt parent; the entry in m_previews does not.
        m_previews.append(preview);
        // The cells have equal stretch and the lines have none, so the cells share the height
        // evenly as far as their minimum sizes allow.
        layout->addWidget(cell, 1);
    }
    setBody(body);
}

// A made-up patient for the last state; apart from the date, which is the time of the call, its
// fields are fixed.
PatientEntity PatientListStatesPage::previewPatient()
{
    return PatientEntity{QStringLiteral("folderName"), QStringLiteral("firstName"),
                         QStringLiteral("lastName"), QDateTime::currentDateTime()};
}

} // namespace orvanta
