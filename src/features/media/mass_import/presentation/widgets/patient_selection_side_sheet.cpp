/*
 * Lets the user pick one patient from a list, or create one from the typed search text, and
 * delivers the choice to a waiting coroutine. Each change of the text stores the query and
 * rebuilds the rows; a click turns a row back into a patient by filtering again, so rows and query
 * must stay in step. The body reports a choice by signal, and the sheet around it passes that
 * choice, or nothing on dismissal, to finish. The answer goes out before the sheet slides away and
 * closes, and the coroutine resumes from a timer rather than inside the signal.
 */
#include "src/features/media/mass_import/presentation/widgets/patient_selection_side_sheet.h"

#include "platform/async/fire_and_forget.h"
#include "platform/async/wake_up.h"
#include "platform/navigation/back_action.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/scrim_dialog.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/patient/application/patient_application_service.h"
#include "src/features/patient/presentation/dialogs/create_patient_dialog.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {
// Holds for both directions, since finish reuses the animation that slid the sheet in.
constexpr int kSlideMs = 250;
// Stored under Qt::UserRole + 1 to mark the create row. Patient rows leave that role unset, so it
// reads as an empty string there and does not match.
const QString kCreateRole = QStringLiteral("create");
} // namespace

// Keeps a reference to the scope, not a copy, so the scope must outlive this widget and any
// creation started from it. The first rebuildList runs with an empty query, which lists every
// patient and no create row.
PatientSelectionBody::PatientSelectionBody(QList<PatientEntity> patients, AppScope& scope,
                                           QWidget* parent)
    : QWidget(parent)
    , m_patients(std::move(patients))
    , m_scope(scope)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("PatientSearchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Rechercher..."));
    m_clearButton = new QToolButton(m_searchField);
    m_clearButton->setObjectName(QStringLiteral("ClearSearchButton"));
    m_clearButton->setToolTip(QStringLiteral("Effacer"));
    m_clearButton->setIcon(
        MaterialIcons::icon(QStringLiteral("clear"), 20, AppThemeData::outline()));
    m_clearButton->setAutoRaise(true);
    m_clearButton->setCursor(Qt::PointingHandCursor);
    m_clearButton->hide();
    // Keeps typed text from running under the clear button, which lies inside the field.
    m_searchField->setTextMargins(0, 0, 28, 0);
    layout->addWidget(m_searchField);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("PatientSelectionList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(2);
    layout->addWidget(m_list, 1);

    connect(m_searchField, &QLineEdit::textChanged, this, &PatientSelectionBody::setQuery);
    // Clearing the field fires textChanged, so the query, the button and the rows follow through
    // setQuery.
    connect(m_clearButton, &QToolButton::clicked, this, [this]() { m_searchField->clear(); });
    // A row carries an index into offeredPatients(), not a patient. The same query and patients
    // that built the rows give the same order again here, so m_query must not change without a
    // rebuildList.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Tested first because the create row has no index: its Qt::UserRole would read as 0 and
        // select the first patient.
        if (item->data(Qt::UserRole + 1).toString() == kCreateRole) {
            fireAndForget(createFromQuery());
            return;
        }
        const int index = item->data(Qt::UserRole).toInt();
        const QList<PatientEntity> offered = offeredPatients();
        if (index >= 0 && index < offered.size()) {
            Q_EMIT patientSelected(offered.at(index));
        }
    });
    rebuildList();
    // Waits for the next turn of the event loop, because the sheet that holds this body is shown
    // only after this constructor has returned.
    QTimer::singleShot(0, m_searchField, [field = QPointer<QLineEdit>(m_searchField)]() {
        if (field) {
            field->setFocus(Qt::OtherFocusReason);
        }
    });
}

// Keeps the patients whose full name contains the query, ignoring case; an empty query keeps them
// all. The query is not trimmed, so a space typed in it must occur in the name too.
QList<PatientEntity> PatientSelectionBody::offeredPatients() const
{
    const QString needle = m_query.toLower();
    QList<PatientEntity> offered;
    for (const PatientEntity& patient : m_patients) {
        if (patient.fullName().toLower().contains(needle)) {
            offered.append(patient);
        }
    }
    // Patients with equal names keep their order in m_patients, so an index means the same patient
    // when the rows are built and when one is clicked. The comparison is by character code:
    // capitals come before small letters, "Z" before "a".
    std::stable_sort(
        offered.begin(), offered.end(),
        [](const PatientEntity& a, const PatientEntity& b) { return a.fullName() < b.fullName(); });
    return offered;
}

// Looks through all patients, not just the offered ones, and compares the whole name without
// regard to case. With a patient "Dupont Anne", the query "dupont" shows the row and "dupont anne"
// hides it.
bool PatientSelectionBody::showsCreateRow() const
{
    if (m_query.isEmpty()) {
        return false;
    }
    return std::none_of(m_patients.cbegin(), m_patients.cend(), [this](const PatientEntity& p) {
        return p.fullName().compare(m_query, Qt::CaseInsensitive) == 0;
    });
}

// The first word becomes the last name and the rest, joined by single spaces, the first name:
// "Dupont  Anne Marie" gives "Dupont" and "Anne Marie", "Dupont" alone leaves the first name
// empty, and a blank query leaves both empty.
std::pair<QString, QString> PatientSelectionBody::proposedNames(const QString& query)
{
    const QStringList words =
        query.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QString lastName = words.isEmpty() ? QString() : words.first();
    const QString firstName = words.size() >= 2 ? words.mid(1).join(QLatin1Char(' ')) : QString();
    return {lastName, firstName};
}

void PatientSelectionBody::setQuery(const QString& query)
{
    // Must be stored before rebuildList, which reads it for the filter and for the create row.
    m_query = query;
    m_clearButton->setVisible(!query.isEmpty());
    // The button is in no layout, so its place is worked out from the field's present size at each
    // change of the text: a field 300 px wide and a button 24 px wide give x = 300 - 24 - 4 = 272.
    m_clearButton->move(m_searchField->width() - m_clearButton->sizeHint().width() - 4,
                        (m_searchField->height() - m_clearButton->sizeHint().height()) / 2);
    rebuildList();
}

// Items made with m_list as parent add themselves to it, and clear() deletes them, so pointers to
// items do not survive a rebuild.
void PatientSelectionBody::rebuildList()
{
    m_list->clear();
    const QList<PatientEntity> offered = offeredPatients();
    for (int index = 0; index < offered.size(); ++index) {
        auto* item = new QListWidgetItem(offered.at(index).fullName(), m_list);
        item->setData(Qt::UserRole, index);
        item->setSizeHint(QSize(0, 44));
    }
    // Comes after the patients, so the indexes stored above are not shifted by it.
    if (showsCreateRow()) {
        auto* item = new QListWidgetItem(
            MaterialIcons::icon(QStringLiteral("add"), 20, AppThemeData::primary()),
            QStringLiteral("Créer \"") + m_query + QLatin1Char('"'), m_list);
        item->setData(Qt::UserRole + 1, kCreateRole);
        item->setSizeHint(QSize(0, 44));
    }
}

// Works on a copy of the query, so that the dialog's title and proposed names match. Acceptance
// emits the same signal as a click on a patient, which closes the sheet; a cancelled dialog leaves
// the sheet and its query as they were.
QCoro::Task<> PatientSelectionBody::createFromQuery()
{
    QPointer<PatientSelectionBody> self = this;
    const QString query = m_query;
    const auto [lastName, firstName] = proposedNames(query);
    // The two callbacks capture the scope and not this, because the dialog belongs to the window
    // and can outlast the body.
    AppScope* scope = &m_scope;
    // Takes the first name before the last, the reverse of what proposedNames returns. As a
    // coroutine lambda it reads its capture from the lambda object, which must therefore live
    // until the task ends.
    PatientNamesDialog::SubmitAction submit = [scope](QString first,
                                                      QString last) -> QCoro::Task<PatientEntity> {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        auto service = sl().get<PatientApplicationService>();
        co_return co_await service->addPatient(first, last, *scope, userId);
    };
    // Reads the patient list at the moment the dialog asks, not when it opens; a list without data
    // counts as empty.
    PatientNamesDialog::ListedPatients listed = [scope]() {
        const auto list = scope->peek(patientListNotifierProvider());
        if (list && list->state().hasData()) {
            return list->state().value();
        }
        return QList<PatientEntity>();
    };
    QPointer<CreatePatientDialog> dialog =
        new CreatePatientDialog(window(), submit, listed, firstName, lastName,
                                QStringLiteral("Créer \"") + query + QStringLiteral("\" ?"));
    QCoro::Task<int> answer = ScrimDialog::openAndAwait(QPointer<QDialog>(dialog.data()));
    const int result = co_await std::move(answer);
    // The body or the dialog may be gone after the wait. Here result() is the dialog's optional
    // patient, not QDialog's number, so an accepted dialog without a patient selects nothing.
    if (!self || !dialog || result != QDialog::Accepted || !dialog->result()) {
        co_return;
    }
    Q_EMIT self->patientSelected(*dialog->result());
}

// The widget covers the whole window and dims it; the white panel is a child at its right edge. It
// shows itself, and with WA_DeleteOnClose the close() after the slide-out also destroys it, so
// callers should hold it by QPointer.
PatientSelectionSideSheet::PatientSelectionSideSheet(QWidget* window, QList<PatientEntity> patients,
                                                     AppScope& scope)
    : QWidget(window)
{
    setObjectName(QStringLiteral("PatientSelectionSideSheet"));
    setAccessibleName(QStringLiteral("PatientSelectionSideSheet"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    m_sheet = new QFrame(this);
    m_sheet->setObjectName(QStringLiteral("PatientSelectionSheet"));
    m_sheet->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names this one object, so the white background does not spread to the child
    // widgets.
    m_sheet->setStyleSheet(QStringLiteral("QFrame#PatientSelectionSheet { background: white; }"));
    auto* shadow = new QGraphicsDropShadowEffect(m_sheet);
    shadow->setBlurRadius(24);
    shadow->setOffset(-4, 0);
    m_sheet->setGraphicsEffect(shadow);
    auto* layout = new QVBoxLayout(m_sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget(m_sheet);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 8, 8, 8);
    auto* title = new QLabel(QStringLiteral("Choisir un patient"), header);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    title->setFont(titleFont);
    // Lets the title shrink in a narrow window, so that the close button keeps its room.
    title->setMinimumWidth(1);
    headerLayout->addWidget(title, 1);
    m_closeButton = new QToolButton(header);
    m_closeButton->setObjectName(QStringLiteral("CloseSheetButton"));
    m_closeButton->setToolTip(QStringLiteral("Fermer"));
    m_closeButton->setIcon(
        MaterialIcons::icon(QStringLiteral("close"), 24, AppThemeData::onSurface()));
    m_closeButton->setAutoRaise(true);
    headerLayout->addWidget(m_closeButton);
    layout->addWidget(header);
    auto* divider = new QFrame(m_sheet);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #E0E0E0; border: none;"));
    layout->addWidget(divider);
    m_body = new PatientSelectionBody(std::move(patients), scope, m_sheet);
    layout->addWidget(m_body, 1);

    connect(m_closeButton, &QToolButton::clicked, this, [this]() { finish(std::nullopt); });
    // Escape (also from the search field), the mouse's back button and Alt+Left close it as
    // its close button does.
    markAsBackLayer(this);
    markAsBackAction(m_closeButton);
    connect(m_body, &PatientSelectionBody::patientSelected, this,
            [this](const PatientEntity& patient) { finish(patient); });
    // A child gets no event when its parent is resized, so the sheet watches the window to keep
    // covering it.
    window->installEventFilter(this);
    m_slide = new QPropertyAnimation(m_sheet, "pos", this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // Sets the resting position, which the slide values below are read from. In a window 1000 px
    // wide the panel rests at x = 580 and starts at 1580, beyond the right edge.
    place();
    m_slide->setStartValue(QPoint(m_sheet->x() + window->width(), 0));
    m_slide->setEndValue(m_sheet->pos());
    // Moved to the start before show(), or the panel could appear for a moment at its resting
    // place.
    m_sheet->move(m_slide->startValue().toPoint());
    show();
    raise();
    m_slide->start();
}

// The panel is never wider than the window: at 300 px it fills the full width from x = 0.
void PatientSelectionSideSheet::place()
{
    QWidget* host = parentWidget();
    setGeometry(host->rect());
    const int widthPx = std::min(kWidthPx, width());
    m_sheet->setGeometry(width() - widthPx, 0, widthPx, height());
}

bool PatientSelectionSideSheet::eventFilter(QObject* watched, QEvent* event)
{
    // A resize stops a running slide-in, whose end value belongs to the old size, and puts the
    // panel at rest. During the slide-out it is ignored: stop() emits no finished signal, so the
    // sheet would not close.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !m_finishing) {
        m_slide->stop();
        place();
    }
    return QWidget::eventFilter(watched, event);
}

// A press that the panel's children leave unhandled arrives here too, hence the test on its
// geometry. The base class is not called, so the press stays accepted and does not travel on to
// the window.
void PatientSelectionSideSheet::mousePressEvent(QMouseEvent* event)
{
    if (!m_sheet->geometry().contains(event->position().toPoint())) {
        finish(std::nullopt);
    }
}

void PatientSelectionSideSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An alpha of 97 out of 255 dims the window by about 38 %.
    painter.fillRect(rect(), QColor(0, 0, 0, 97));
}

// The first call wins; a second click or a dismissal during the slide-out changes nothing.
void PatientSelectionSideSheet::finish(std::optional<PatientEntity> patient)
{
    if (m_finishing) {
        return;
    }
    // Set before the signal, so that a slot calling finish again returns at once.
    m_finishing = true;
    Q_EMIT finished(patient);
    m_slide->stop();
    // Starts from the present position, so a sheet dismissed while still sliding in turns back
    // from there without a jump.
    m_slide->setStartValue(m_sheet->pos());
    m_slide->setEndValue(QPoint(m_sheet->x() + width(), 0));
    // Connected only now, because the end of the slide-in emits the same signal and must not close
    // the sheet.
    connect(m_slide, &QPropertyAnimation::finished, this, &QWidget::close);
    m_slide->start();
}

QCoro::Task<std::optional<PatientEntity>>
showPatientSelectionDialog(QWidget* context, QList<PatientEntity> patients, AppScope& scope)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        co_return std::nullopt;
    }
    QPointer<PatientSelectionSideSheet> sheet =
        new PatientSelectionSideSheet(window, std::move(patients), scope);
    // One relay, so that the answer or the window's end arrives exactly once.
    auto relay = std::make_unique<QObject>();
    // Shared with the slot below. It starts empty, so a sheet destroyed without an answer counts
    // as dismissed.
    auto answer = std::make_shared<std::optional<PatientEntity>>();
    auto* wake = new QTimer(relay.get());
    wake->setSingleShot(true);
    QObject::connect(sheet, &PatientSelectionSideSheet::finished, relay.get(),
                     [answer, wake](std::optional<PatientEntity> patient) {
                         *answer = std::move(patient);
                         wake->start(0);
                     });
    // Covers a window that goes away before any answer. If both signals come, the second merely
    // restarts the single-shot timer; once the coroutine has ended, the relay and its timer are
    // gone and the connection with them.
    QObject::connect(sheet, &QObject::destroyed, wake, [wake]() { wake->start(0); });
    // Not QCoro's signal awaiter: it passes QTimer's private signal tag through a queued call
    // as a null reference.
    WakeUp woken;
    // The reference stays valid while the coroutine is suspended, since woken lives in its frame.
    QObject::connect(wake, &QTimer::timeout, woken.context(), [&woken]() { woken.wake(); });
    co_await woken;
    co_return *answer;
}

} // namespace orvanta
