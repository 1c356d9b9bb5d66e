/*
 * Drives the import page: face() derives the view to show from the fields, refresh() redraws the
 * widgets from them, and the coroutines change the fields around calls to LegacyImportWorkflow.
 * The home view sets the period and the folder; pickFolder() then runs analyze(), whose summary
 * leads on to the import, the details or the deletion of server-only pictures. m_generation ties a
 * running step to the visit that started it: goBackHome() raises it, and a step that resumes with
 * an older number leaves the page alone.
 */
#include "src/features/legacy_import/presentation/pages/legacy_import_root_page.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/back_action.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/plain_tool_tip.h"
#include "platform/widgets/wheel_scrolls_page.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/common_dialog_controller.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/legacy_import/presentation/widgets/legacy_import_dialog.h"

#include <QCalendarWidget>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {

namespace {

constexpr int kHomeMaxWidthPx = 500;
constexpr int kHeaderIconPx = 72;
constexpr int kDialogContentWidthPx = 400;
constexpr int kCompactIconPx = 16;
// The summary's counts that show even at 0; the ignored patients and files show only when
// there are some.
constexpr int kAlwaysShownCounts = 5;
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");
const QColor kRemoteOnlyColor = QColor::fromRgba(0xFFD32F2F);

// Holds one replacement for the whole process, shared by all pages of this class. It starts empty,
// and an empty function makes pickFolder() use the standard folder dialog. The date picker and the
// deletion question below work the same way.
LegacyImportRootPage::FolderChooser& folderChooser()
{
    static LegacyImportRootPage::FolderChooser chooser;
    return chooser;
}

LegacyImportRootPage::DatePicker& datePicker()
{
    static LegacyImportRootPage::DatePicker picker;
    return picker;
}

LegacyImportRootPage::DeletionConfirmation& deletionConfirmation()
{
    static LegacyImportRootPage::DeletionConfirmation confirmation;
    return confirmation;
}

// Gives no date when there is no window, when the dialog is not accepted, or when the calendar has
// gone. The raw context pointer is used before the co_await and not after it, because the widget
// may be destroyed while the dialog is open.
QCoro::Task<std::optional<QDate>> pickDateWithDialog(QWidget* context, QDate first, QDate last,
                                                     QDate initial)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        co_return std::nullopt;
    }
    auto* dialog = new LegacyImportDialog(window, QStringLiteral("Choisir une date"), 320);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("LegacyImportCalendar"));
    calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setDateRange(first, last);
    // An initial date outside the range moves to the nearer bound, so the calendar opens on a day
    // that can be chosen. std::clamp() requires that first is not later than last.
    calendar->setSelectedDate(std::clamp(initial, first, last));
    dialog->setContent(calendar);
    dialog->addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    dialog->setDefaultButton(dialog->addButton(QStringLiteral("OK"), QDialog::Accepted));
    // If the window is destroyed while the dialog is open, the calendar goes with it as a
    // descendant; the guard then turns null and no date is read from it.
    QPointer<QCalendarWidget> guard = calendar;
    // A double click or Enter on a day accepts the dialog at once, as the OK button would.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog,
                     [dialog]() { dialog->done(QDialog::Accepted); });
    QCoro::Task<int> running = LegacyImportDialog::run(dialog);
    const int result = co_await std::move(running);
    // The dialog is deleted later: its calendar still answers here.
    if (result != QDialog::Accepted || !guard) {
        co_return std::nullopt;
    }
    co_return guard->selectedDate();
}

QString fullName(const LegacyPatient& patient)
{
    return LegacyImportWorkflow::shownName(patient);
}

// Answers true for the "Supprimer" button's result and false for any other way out, including a
// missing window. The list is taken by value, so the coroutine owns it however long the dialog
// stays open.
QCoro::Task<bool> confirmDeletionWithDialog(QWidget* context,
                                            QList<LegacyImportWorkflow::PictureToDelete> pictures)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        co_return false;
    }
    auto* dialog = new LegacyImportDialog(window, QStringLiteral("Supprimer les fichiers distants"),
                                          kDialogContentWidthPx);
    auto* content = new QWidget(dialog);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    const int count = static_cast<int>(pictures.size());
    auto* text = new QLabel(
        QString::number(count) +
            QStringLiteral(" fichier(s) présent(s) uniquement sur le serveur vont être supprimés "
                           "du serveur. Cette action est définitive."),
        content);
    text->setObjectName(QStringLiteral("DeletionCount"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* list = new QListWidget(content);
    list->setObjectName(QStringLiteral("DeletionList"));
    for (const LegacyImportWorkflow::PictureToDelete& picture : pictures) {
        auto* item = new QListWidgetItem(
            MaterialIcons::icon(QStringLiteral("cloud_off"), kCompactIconPx, kRemoteOnlyColor),
            fullName(picture.legacyPatient) + QStringLiteral(" : ") + picture.remoteFile.name);
        item->setForeground(kRemoteOnlyColor);
        list->addItem(item);
    }
    // Allows 24 pixels a row plus 8: one picture gives 32, twelve give 296, and from thirteen on
    // (320) the minimum stays at 300 and the list scrolls.
    list->setMinimumHeight(std::min(300, 24 * std::max(1, count) + 8));
    layout->addWidget(list);
    dialog->setContent(content);
    // "Annuler" is the default button, so that pressing Enter without reading does not start a
    // deletion that cannot be undone.
    dialog->setDefaultButton(dialog->addButton(QStringLiteral("Annuler"), QDialog::Rejected));
    dialog->addButton(QStringLiteral("Supprimer"), QDialog::Accepted);
    QCoro::Task<int> running = LegacyImportDialog::run(dialog);
    const int result = co_await std::move(running);
    co_return result == QDialog::Accepted;
}

QLabel* centredLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QLabel* headlineLabel(const QString& text, QWidget* parent)
{
    QLabel* label = centredLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(24);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel* iconLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The pixmap is asked for at the parent's pixel ratio, so that the icon stays sharp on a
    // scaled screen.
    label->setPixmap(MaterialIcons::pixmap(name, kHeaderIconPx, AppThemeData::primary(),
                                           parent->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton* filledButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("primary", true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* textButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: %1; font-weight: 600; padding: 8px; }")
            .arg(AppThemeData::primary().name()));
    return button;
}

QPushButton* outlinedButton(const QString& iconName, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setIcon(MaterialIcons::icon(iconName, 18, AppThemeData::primary()));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 20px;"
                                         " padding: 9px 20px; color: %2; background: white; }")
                              .arg(AppThemeData::outline().name(), AppThemeData::primary().name()));
    return button;
}

QProgressBar* progressBar(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    // A progress bar counts in integers; 1000 steps show tenths of a percent. barValue() scales to
    // the same 1000, so the two must change together.
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    return bar;
}

// 0.25 gives 250 and 0.3337 gives 333, the rest being cut. Values outside 0 to 1 are limited
// first, so 1.2 gives 1000 and not a value beyond the bar's range, which QProgressBar would
// ignore.
int barValue(double progress)
{
    return static_cast<int>(std::clamp(progress, 0.0, 1.0) * 1000);
}

} // namespace

// Both views are built before the first refresh(), which writes to their widgets without testing
// the pointers. The period starts out as 1 January 2000 up to the moment the page is made.
LegacyImportRootPage::LegacyImportRootPage(QWidget* parent)
    : QWidget(parent)
    , m_startDate(QDate(2000, 1, 1), QTime(0, 0))
    , m_endDate(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("LegacyImportRootPage"));
    m_views = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_views);
    buildHomeView();
    buildImportView();
    refresh();
}

LegacyImportRootPage::~LegacyImportRootPage() = default;

// Takes effect at the next folder choice; a choice already under way keeps its own copy of the
// function. Passing an empty function brings the standard dialog back.
void LegacyImportRootPage::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

void LegacyImportRootPage::setDatePicker(DatePicker picker)
{
    datePicker() = std::move(picker);
}

// Replaces the question that cleanRemoteFiles() asks before it deletes. That method asks nothing
// else, so the replacement's answer alone decides whether the pictures go.
void LegacyImportRootPage::setDeletionConfirmation(DeletionConfirmation confirmation)
{
    deletionConfirmation() = std::move(confirmation);
}

// Builds the start view and connects its three buttons. Dates are shown on the buttons themselves,
// whose text refresh() sets, so they have an icon but no text here.
void LegacyImportRootPage::buildHomeView()
{
    auto* scroll = new QScrollArea(m_views);
    letWheelScrollPage(scroll);
    scroll->setObjectName(QStringLiteral("LegacyImportHomeView"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(scroll);
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(holder);
    column->setMaximumWidth(kHomeMaxWidthPx);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(16);
    layout->addStretch(1);
    layout->addWidget(iconLabel(QStringLiteral("folder_open"), column));
    layout->addWidget(headlineLabel(QStringLiteral("Import données v1"), column));
    layout->addWidget(centredLabel(
        QStringLiteral("Sélectionnez le dossier contenant “brisklens.db” et les sous-dossiers "
                       "patients."),
        column));
    m_startDateButton = outlinedButton(QStringLiteral("calendar_today"), column);
    m_endDateButton = outlinedButton(QStringLiteral("calendar_today"), column);
    m_chooseFolderButton = filledButton(QStringLiteral("Choisir un dossier"), column);
    m_chooseFolderButton->setIcon(
        MaterialIcons::icon(QStringLiteral("folder_open"), 18, AppThemeData::onPrimary()));
    layout->addWidget(m_startDateButton);
    layout->addWidget(m_endDateButton);
    layout->addSpacing(8);
    layout->addWidget(m_chooseFolderButton);
    layout->addStretch(1);
    holderLayout->addStretch(1);
    // The stretch of 100 against 1 on either side gives the column nearly all the width until it
    // reaches its maximum. In a page 1048 pixels wide, 1000 remain inside the margins; the column
    // stops at 500 and the side stretches share the other 500.
    holderLayout->addWidget(column, 100);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    m_homeView = scroll;
    m_views->addWidget(m_homeView);

    // Nothing awaits these coroutines here, so each one checks for itself, after its dialog
    // closes, that the page still exists.
    connect(m_startDateButton, &QPushButton::clicked, this,
            [this]() { fireAndForget(pickDate()); });
    connect(m_endDateButton, &QPushButton::clicked, this,
            [this]() { fireAndForget(pickEndDate()); });
    connect(m_chooseFolderButton, &QPushButton::clicked, this,
            [this]() { fireAndForget(pickFolder()); });
}

// Builds the bar with the folder's path and, below it, a centred column that holds the four faces.
// The column has no width yet; updateColumnWidth() sets it from the window.
void LegacyImportRootPage::buildImportView()
{
    m_importView = new QWidget(m_views);
    m_importView->setObjectName(QStringLiteral("LegacyImportView"));
    auto* layout = new QVBoxLayout(m_importView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QFrame(m_importView);
    bar->setObjectName(QStringLiteral("AppBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 0, 16, 0);
    m_backButton = new QToolButton(bar);
    m_backButton->setObjectName(QStringLiteral("BackButton"));
    m_backButton->setToolTip(QStringLiteral("Retour"));
    m_backButton->setAutoRaise(true);
    m_backButton->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), 24, Qt::white));
    m_backButton->setIconSize(QSize(24, 24));
    m_backButton->setFixedSize(48, 48);
    markAsBackAction(m_backButton);
    m_backButton->setCursor(Qt::PointingHandCursor);
    m_pathTitle = new QLabel(bar);
    m_pathTitle->setObjectName(QStringLiteral("AppBarTitle"));
    // A path is shown as it is: with automatic detection, a folder name that looks like markup
    // would be rendered as rich text.
    m_pathTitle->setTextFormat(Qt::PlainText);
    QFont titleFont = m_pathTitle->font();
    titleFont.setPixelSize(20);
    m_pathTitle->setFont(titleFont);
    m_pathTitle->setMinimumWidth(1);
    // With the Ignored policy and a minimum of 1 pixel, a long path does not widen the window. The
    // label takes the room left over, and refresh() shortens the text to fit it.
    m_pathTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    barLayout->addWidget(m_backButton);
    barLayout->addWidget(m_pathTitle, 1);
    layout->addWidget(bar);
    connect(m_backButton, &QToolButton::clicked, this, &LegacyImportRootPage::goBackHome);

    auto* body = new QWidget(m_importView);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 24, 0, 24);
    m_importColumn = new QWidget(body);
    auto* columnLayout = new QVBoxLayout(m_importColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    m_faces = new QStackedWidget(m_importColumn);
    // The order fixes the indices that refresh() passes to setCurrentIndex(): 0 analysing, 1 busy,
    // 2 summary, 3 result. Adding a face in between would shift those after it.
    m_faces->addWidget(buildAnalysingFace(m_faces));
    m_faces->addWidget(buildBusyFace(m_faces));
    m_faces->addWidget(buildSummaryFace(m_faces));
    m_faces->addWidget(buildResultFace(m_faces));
    columnLayout->addStretch(1);
    columnLayout->addWidget(m_faces);
    columnLayout->addStretch(1);
    bodyLayout->addStretch(1);
    bodyLayout->addWidget(m_importColumn);
    bodyLayout->addStretch(1);
    layout->addWidget(body, 1);
    m_views->addWidget(m_importView);
}

// Makes the face and stores its bar and label in fields, which refresh() fills on every progress
// report. The label starts empty; refresh() supplies a standing text while no message has come.
QWidget* LegacyImportRootPage::buildAnalysingFace(QWidget* parent)
{
    auto* face = new QWidget(parent);
    face->setObjectName(QStringLiteral("AnalysingFace"));
    auto* layout = new QVBoxLayout(face);
    m_analysisBar = progressBar(face);
    m_analysisStatus = centredLabel(QString(), face);
    m_analysisStatus->setTextFormat(Qt::PlainText);
    layout->addStretch(1);
    layout->addWidget(m_analysisBar);
    layout->addWidget(m_analysisStatus);
    layout->addStretch(1);
    return face;
}

// Serves both the import and the deletion of server pictures, since both set m_isBusy. Unlike the
// analysing face, its label is hidden while there is no message.
QWidget* LegacyImportRootPage::buildBusyFace(QWidget* parent)
{
    auto* face = new QWidget(parent);
    face->setObjectName(QStringLiteral("BusyFace"));
    auto* layout = new QVBoxLayout(face);
    m_busyBar = progressBar(face);
    m_busyStatus = centredLabel(QString(), face);
    m_busyStatus->setTextFormat(Qt::PlainText);
    layout->addStretch(1);
    layout->addWidget(m_busyBar);
    layout->addWidget(m_busyStatus);
    layout->addStretch(1);
    return face;
}

QWidget* LegacyImportRootPage::buildSummaryFace(QWidget* parent)
{
    auto* face = new QWidget(parent);
    face->setObjectName(QStringLiteral("SummaryFace"));
    auto* layout = new QVBoxLayout(face);
    layout->setSpacing(8);
    layout->addStretch(1);
    // The counts, the details button and the deletion button share one box, so that refresh()
    // hides them together when an analysis failed and left no summary.
    m_countsBox = new QWidget(face);
    auto* countsLayout = new QVBoxLayout(m_countsBox);
    countsLayout->setContentsMargins(0, 0, 0, 0);
    // The five counts, then the ignored patients and files when there are any.
    for (int i = 0; i < 7; ++i) {
        QLabel* label = centredLabel(QString(), m_countsBox);
        label->setObjectName(QStringLiteral("SummaryCount%1").arg(i));
        // The position in this list is the contract with refresh(), which writes the count of the
        // same index into each label. Its list has seven entries too; a longer one would read past
        // the end here.
        m_countLabels.append(label);
        countsLayout->addWidget(label);
    }
    m_detailsButton = textButton(QStringLiteral("Détails"), m_countsBox);
    m_cleanButton = filledButton(QStringLiteral("Supprimer les fichiers distants"), m_countsBox);
    m_cleanButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; }").arg(AppThemeData::error().name()));
    countsLayout->addWidget(m_detailsButton, 0, Qt::AlignHCenter);
    countsLayout->addWidget(m_cleanButton, 0, Qt::AlignHCenter);
    layout->addWidget(m_countsBox);
    m_importButton = filledButton(QStringLiteral("Importer"), face);
    layout->addSpacing(8);
    layout->addWidget(m_importButton, 0, Qt::AlignHCenter);
    m_summaryStatus = centredLabel(QString(), face);
    m_summaryStatus->setTextFormat(Qt::PlainText);
    m_summaryStatus->setObjectName(QStringLiteral("SummaryStatus"));
    // Lets the user select the message with the mouse, for instance to copy the text of an error.
    m_summaryStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_summaryStatus);
    layout->addStretch(1);

    connect(m_detailsButton, &QPushButton::clicked, this,
            [this]() { fireAndForget(showDetails()); });
    connect(m_cleanButton, &QPushButton::clicked, this,
            [this]() { fireAndForget(cleanRemoteFiles()); });
    connect(m_importButton, &QPushButton::clicked, this,
            [this]() { fireAndForget(startImport()); });
    return face;
}

// Prepares four labels, which refresh() addresses as 0 to 3: patients created, files imported,
// patients existing, files existing. The errors have a line and a button of their own because they
// are hidden when there are none.
QWidget* LegacyImportRootPage::buildResultFace(QWidget* parent)
{
    auto* face = new QWidget(parent);
    face->setObjectName(QStringLiteral("ResultFace"));
    auto* layout = new QVBoxLayout(face);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(iconLabel(QStringLiteral("check_circle"), face));
    layout->addWidget(headlineLabel(QStringLiteral("Import terminé"), face));
    layout->addSpacing(8);
    for (int i = 0; i < 4; ++i) {
        QLabel* label = centredLabel(QString(), face);
        label->setObjectName(QStringLiteral("ResultCount%1").arg(i));
        m_resultLabels.append(label);
        layout->addWidget(label);
    }
    m_errorsLine = centredLabel(QString(), face);
    m_errorsLine->setObjectName(QStringLiteral("ResultErrors"));
    layout->addWidget(m_errorsLine);
    m_showErrorsButton = textButton(QStringLiteral("Voir les erreurs"), face);
    layout->addWidget(m_showErrorsButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(m_showErrorsButton, &QPushButton::clicked, this,
            [this]() { fireAndForget(showImportErrors()); });
    return face;
}

// Works out the face from the fields, so no separate "current face" can drift away from them. The
// order of the tests is the priority: without a folder the home view shows whatever else is set,
// which is how a kept summary stays out of sight after goBackHome().
LegacyImportRootPage::Face LegacyImportRootPage::face() const
{
    if (!m_rootPath) {
        return Face::home;
    }
    if (m_isAnalyzing) {
        return Face::analysing;
    }
    if (m_isBusy) {
        return Face::busy;
    }
    // Both conditions count. cleanRemoteFiles() clears m_importDone but keeps the old result, and
    // the page must then fall back to the summary.
    if (!m_importDone || !m_importResult) {
        return Face::summary;
    }
    return Face::result;
}

// Redraws everything from the fields and emits stateChanged() on either way out. Code that changes
// a field shown on the page calls this afterwards; nothing updates the widgets by itself.
void LegacyImportRootPage::refresh()
{
    m_startDateButton->setText(QStringLiteral("Depuis le ") + m_startDate.toString(kDateFormat));
    m_endDateButton->setText(QStringLiteral("Jusqu'au ") + m_endDate.toString(kDateFormat));
    const Face current = face();
    if (current == Face::home) {
        m_views->setCurrentWidget(m_homeView);
        Q_EMIT stateChanged();
        // Must return here: the home face means that m_rootPath is empty, and the lines below
        // dereference it.
        return;
    }
    m_views->setCurrentWidget(m_importView);
    // The text is cut to the label's present width, so resizeEvent() repeats this when the width
    // changes. The tooltip keeps the whole path.
    m_pathTitle->setText(m_pathTitle->fontMetrics().elidedText(*m_rootPath, Qt::ElideRight,
                                                               std::max(1, m_pathTitle->width())));
    m_pathTitle->setToolTip(plainToolTip(*m_rootPath));
    switch (current) {
    case Face::analysing:
        m_faces->setCurrentIndex(0);
        m_analysisBar->setValue(barValue(m_progress));
        m_analysisStatus->setText(
            m_statusMessage.value_or(QStringLiteral("Analyse des données...")));
        break;
    case Face::busy:
        m_faces->setCurrentIndex(1);
        m_busyBar->setValue(barValue(m_progress));
        m_busyStatus->setText(m_statusMessage.value_or(QString()));
        m_busyStatus->setVisible(m_statusMessage.has_value());
        break;
    case Face::summary: {
        m_faces->setCurrentIndex(2);
        m_countsBox->setVisible(m_summary.has_value());
        if (m_summary) {
            const ImportSummary& summary = *m_summary;
            // The order must follow the labels made by buildSummaryFace(). The two counts of
            // ignored entries come last, at indices 5 and 6, because the test on
            // kAlwaysShownCounts goes by position.
            const QList<QPair<QString, int>> counts = {
                {QStringLiteral("Patients à créer : "), summary.patientsToCreate},
                {QStringLiteral("Fichiers à importer : "), summary.filesToImport},
                {QStringLiteral("Patients existants : "), summary.existingPatients},
                {QStringLiteral("Fichiers existants : "), summary.existingFiles},
                {QStringLiteral("Fichiers uniquement sur le remote : "),
                 summary.remoteOnlyFileCount},
                {QStringLiteral("Patients ignorés : "),
                 static_cast<int>(summary.ignoredPatients.size())},
                {QStringLiteral("Fichiers ignorés : "),
                 static_cast<int>(summary.ignoredFiles.size())},
            };
            for (int i = 0; i < counts.size(); ++i) {
                m_countLabels.at(i)->setText(counts.at(i).first +
                                             QString::number(counts.at(i).second));
                // With nothing to create, index 0 still shows "Patients à créer : 0"; with no
                // ignored patient, index 5 is hidden.
                m_countLabels.at(i)->setVisible(i < kAlwaysShownCounts || counts.at(i).second > 0);
            }
            m_cleanButton->setVisible(summary.remoteOnlyFileCount > 0);
        }
        m_importButton->setVisible(!m_importDone);
        // Without a summary there is nothing for startImport() to work on, and it would return at
        // once. After a failed first analysis the button is therefore visible but disabled, beside
        // the message.
        m_importButton->setEnabled(m_summary.has_value());
        m_summaryStatus->setText(m_statusMessage.value_or(QString()));
        m_summaryStatus->setVisible(m_statusMessage.has_value());
        break;
    }
    case Face::result: {
        m_faces->setCurrentIndex(3);
        // Can be dereferenced because face() answers "result" only when m_importResult holds a
        // value.
        const ImportResult& result = *m_importResult;
        m_resultLabels.at(0)->setText(QStringLiteral("Patients créés : ") +
                                      QString::number(result.createdPatients));
        m_resultLabels.at(1)->setText(QStringLiteral("Fichiers importés : ") +
                                      QString::number(result.importedFiles));
        m_resultLabels.at(2)->setText(QStringLiteral("Patients existants : ") +
                                      QString::number(result.existingPatients));
        m_resultLabels.at(3)->setText(QStringLiteral("Fichiers existants : ") +
                                      QString::number(result.existingFiles));
        const bool hasErrors = !result.errors.isEmpty();
        m_errorsLine->setText(QStringLiteral("Erreurs : ") + QString::number(result.errors.size()));
        m_errorsLine->setVisible(hasErrors);
        m_showErrorsButton->setVisible(hasErrors);
        break;
    }
    // Already handled before the switch; the case is listed so that the switch names every face.
    case Face::home:
        break;
    }
    updateColumnWidth();
    Q_EMIT stateChanged();
}

// Takes 35 percent of the window's width, not of the page's, with a floor of 200 pixels: a window
// of 1000 gives 350, and one of 500 would give 175 and so gets 200.
void LegacyImportRootPage::updateColumnWidth()
{
    const QWidget* frame = window();
    const int windowWidth = frame ? frame->width() : width();
    m_importColumn->setFixedWidth(std::max(200, static_cast<int>(windowWidth * 0.35)));
}

void LegacyImportRootPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateColumnWidth();
    if (m_rootPath) {
        m_pathTitle->setText(m_pathTitle->fontMetrics().elidedText(
            *m_rootPath, Qt::ElideRight, std::max(1, m_pathTitle->width())));
    }
}

// Read when an analysis starts and again when cleanRemoteFiles() picks the pictures. The dates are
// changed from the home view, so both readings belong to the same period while the import view is
// open.
LegacyImportPeriod LegacyImportRootPage::period() const
{
    return LegacyImportPeriod{m_startDate, m_endDate};
}

// Builds the callbacks that a running step uses to reach this page. They hold a guarded pointer
// and the generation of the moment, not a bare this. An observer made at generation 3 counts as
// abandoned as soon as goBackHome() has raised the number to 4, even if a new analysis is running
// by then.
LegacyImportObserver LegacyImportRootPage::observer()
{
    QPointer<LegacyImportRootPage> self = this;
    const int generation = m_generation;
    LegacyImportObserver observer;
    // Reads the page's fields without a lock, so it has to be called on the page's thread. The
    // same holds for onProgress, which redraws widgets.
    observer.isAbandoned = [self, generation]() {
        return !self || self->m_generation != generation;
    };
    observer.onProgress = [self, generation](double progress, const QString& statusMessage) {
        // A late report from an abandoned step is dropped here; otherwise it would overwrite the
        // progress and message of the step that replaced it.
        if (!self || self->m_generation != generation) {
            return;
        }
        self->m_progress = progress;
        self->m_statusMessage = statusMessage;
        self->refresh();
    };
    return observer;
}

// Leaves the import view at any time, even during a step. The coroutine that is still waiting will
// see the raised generation and return without touching the fields, so both running flags are
// cleared here and not there.
void LegacyImportRootPage::goBackHome()
{
    // The summary and result stay, unseen, until the next folder choice; a step still running
    // stops before its next request.
    ++m_generation;
    m_rootPath.reset();
    m_isAnalyzing = false;
    m_isBusy = false;
    refresh();
}

// Asks for the first day of the period and leaves it unchanged on a cancel. Days from 1 January
// 2000 to today are offered.
QCoro::Task<> LegacyImportRootPage::pickDate()
{
    QPointer<LegacyImportRootPage> self = this;
    // The function is copied into the coroutine, so that it and anything it captured stay alive
    // during the wait, even if setDatePicker() is called meanwhile.
    const DatePicker picker = datePicker() ? datePicker() : DatePicker(pickDateWithDialog);
    QCoro::Task<std::optional<QDate>> picking =
        picker(this, QDate(2000, 1, 1), QDate::currentDate(), m_startDate.date());
    const std::optional<QDate> day = co_await std::move(picking);
    // The page may have been destroyed during the wait, so self is tested before any member is
    // touched.
    if (!self || !day) {
        co_return;
    }
    m_startDate = QDateTime(*day, QTime(0, 0));
    refresh();
}

// Follows the same path as pickDate(), but opens on the current end date and stores the answer in
// m_endDate.
QCoro::Task<> LegacyImportRootPage::pickEndDate()
{
    QPointer<LegacyImportRootPage> self = this;
    const DatePicker picker = datePicker() ? datePicker() : DatePicker(pickDateWithDialog);
    QCoro::Task<std::optional<QDate>> picking =
        picker(this, QDate(2000, 1, 1), QDate::currentDate(), m_endDate.date());
    const std::optional<QDate> day = co_await std::move(picking);
    if (!self || !day) {
        co_return;
    }
    m_endDate = QDateTime(*day, QTime(0, 0));
    refresh();
}

// Starts a new visit: asks for the folder, clears what the last one left, and runs the analysis. A
// cancelled choice returns before anything is cleared.
QCoro::Task<> LegacyImportRootPage::pickFolder()
{
    QPointer<LegacyImportRootPage> self = this;
    const FolderChooser chooser =
        folderChooser() ? folderChooser() : FolderChooser(CommonDialogController::chooseFolder);
    QCoro::Task<std::optional<QString>> choosing = chooser(this);
    const std::optional<QString> path = co_await std::move(choosing);
    if (!self || !path) {
        co_return;
    }
    m_rootPath = *path;
    // The old summary and result are dropped before the redraw, so that the figures of another
    // folder are not shown under the new path.
    m_summary.reset();
    m_importResult.reset();
    m_importDone = false;
    refresh();
    QCoro::Task<> analysing = analyze();
    co_await std::move(analysing);
}

// Runs the analysis for the current folder and period, from pickFolder() and again after a
// successful deletion. A summary leads to the summary face; a failure puts the message there and
// in a snackbar as well.
QCoro::Task<> LegacyImportRootPage::analyze()
{
    QPointer<LegacyImportRootPage> self = this;
    if (!m_rootPath) {
        co_return;
    }
    m_isAnalyzing = true;
    m_statusMessage.reset();
    m_importResult.reset();
    m_progress = 0;
    refresh();

    // The analysis keeps the folder it started with; going back to the home view abandons it.
    const int generation = m_generation;
    QCoro::Task<LegacyAnalysisOutcome> analysing = LegacyImportWorkflow::prepareSummary(
        *m_rootPath, period(), LegacyImportPorts::fromServiceLocator(), observer());
    const LegacyAnalysisOutcome outcome = co_await std::move(analysing);
    // The order counts: self is tested first because m_generation is a member. An abandoned run
    // leaves m_isAnalyzing alone, since goBackHome() has already cleared it and a newer analysis
    // may have set it again.
    if (!self || outcome.abandoned || m_generation != generation) {
        co_return;
    }
    m_isAnalyzing = false;
    if (outcome.summary) {
        m_summary = outcome.summary;
        m_statusMessage.reset();
        m_importDone = false;
        m_progress = 1;
        refresh();
        co_return;
    }
    m_progress = 0;
    m_statusMessage = outcome.statusMessage;
    refresh();
    // Comes after refresh(), so the summary face with the same message is already in place when
    // the snackbar appears.
    SnackbarController::showErrorSnackbar(
        this, m_statusMessage.value_or(QStringLiteral("Erreur inconnue")));
}

// Carries out the import that the summary describes and needs both a folder and a summary. The
// earlier result is cleared first, so a run that fails cannot show the figures of the one before.
QCoro::Task<> LegacyImportRootPage::startImport()
{
    QPointer<LegacyImportRootPage> self = this;
    if (!m_rootPath || !m_summary) {
        co_return;
    }
    m_isBusy = true;
    m_progress = 0;
    m_statusMessage.reset();
    m_importResult.reset();
    m_importDone = false;
    refresh();

    const int generation = m_generation;
    QCoro::Task<LegacyImportRunOutcome> running = LegacyImportWorkflow::performImport(
        *m_summary, LegacyImportPorts::fromServiceLocator(), observer());
    const LegacyImportRunOutcome outcome = co_await std::move(running);
    if (!self || outcome.abandoned || m_generation != generation) {
        co_return;
    }
    // The run's list of server patients is taken over before the outcome is judged, with or
    // without a result. Patients created before a failure are thus known to the next attempt from
    // the same summary.
    if (m_summary) {
        m_summary->serverPatients = outcome.serverPatients;
    }
    m_isBusy = false;
    m_statusMessage = outcome.statusMessage;
    // With a result, both fields that face() asks for are set and the result face appears. Without
    // one, the page returns to the summary, where the message shows and the import button can be
    // pressed again.
    if (outcome.result) {
        m_progress = 1;
        m_importDone = true;
        m_importResult = outcome.result;
    } else {
        m_importDone = false;
    }
    refresh();
}

// Deletes the pictures that exist only on the server, after a confirmation. The list is fixed
// before the question, and the same list is shown and then deleted, so what goes is what the user
// agreed to.
QCoro::Task<> LegacyImportRootPage::cleanRemoteFiles()
{
    QPointer<LegacyImportRootPage> self = this;
    if (!m_rootPath || !m_summary || m_summary->remoteOnlyFileCount == 0) {
        co_return;
    }
    const QList<LegacyImportWorkflow::PictureToDelete> pictures =
        LegacyImportWorkflow::picturesToDelete(*m_summary, period());
    if (pictures.isEmpty()) {
        co_return;
    }
    const int generation = m_generation;
    const DeletionConfirmation confirm = deletionConfirmation()
                                             ? deletionConfirmation()
                                             : DeletionConfirmation(confirmDeletionWithDialog);
    QCoro::Task<bool> asking = confirm(this, pictures);
    const bool confirmed = co_await std::move(asking);
    // Everything is tested again because the page stayed alive during the question: it may have
    // been closed, left for the home view, or have started another step.
    if (!self || !confirmed || m_generation != generation || m_isBusy || m_isAnalyzing) {
        co_return;
    }
    m_isBusy = true;
    m_progress = 0;
    m_statusMessage.reset();
    // Cleared so that the page shows the summary afterwards, and not the result of an earlier
    // import that m_importResult may still hold.
    m_importDone = false;
    refresh();

    QCoro::Task<LegacyCleanUpOutcome> cleaning = LegacyImportWorkflow::cleanRemoteFiles(
        pictures, LegacyImportPorts::fromServiceLocator(), observer());
    const LegacyCleanUpOutcome outcome = co_await std::move(cleaning);
    if (!self || outcome.abandoned || m_generation != generation) {
        co_return;
    }
    m_isBusy = false;
    m_statusMessage = outcome.statusMessage;
    refresh();
    // After a deletion the counts are out of date, so the analysis runs again, and it also clears
    // the status message. When the deletion did not succeed, the summary and its message stay.
    if (outcome.succeeded) {
        QCoro::Task<> analysing = analyze();
        co_await std::move(analysing);
    }
}

// Builds the dialog but does not run it; showDetails() does. The tree lists the patients with
// their files, then the ignored patients and files as groups of their own. Everything is copied
// into the items, so the summary is not needed once this returns.
LegacyImportDialog* LegacyImportRootPage::detailsDialog(QWidget* window,
                                                        const ImportSummary& summary)
{
    auto* dialog = new LegacyImportDialog(window, QStringLiteral("Détails"), kDialogContentWidthPx);
    auto* tree = new QTreeWidget(dialog);
    tree->setObjectName(QStringLiteral("DetailsList"));
    tree->setHeaderHidden(true);
    tree->setIconSize(QSize(kCompactIconPx, kCompactIconPx));
    tree->setMinimumHeight(360);
    // A copy is sorted, because the summary itself keeps the row order of the old database. The
    // sort is stable: patients that patientInfoSort() finds equal stay in that row order.
    QList<PatientImportInfo> patients = summary.patients;
    std::stable_sort(patients.begin(), patients.end(),
                     [](const PatientImportInfo& a, const PatientImportInfo& b) {
                         return LegacyImportWorkflow::patientInfoSort(a, b) < 0;
                     });
    const QIcon remoteOnlyIcon =
        MaterialIcons::icon(QStringLiteral("cloud_off"), kCompactIconPx, kRemoteOnlyColor);
    const QIcon existingIcon = MaterialIcons::icon(QStringLiteral("check_circle"), kCompactIconPx,
                                                   AppThemeData::primary());
    const QIcon newIcon = MaterialIcons::icon(QStringLiteral("cloud_upload"), kCompactIconPx,
                                              AppThemeData::outline());
    for (const PatientImportInfo& info : patients) {
        // For an old patient 42 without a server patient and with three new pictures this gives
        // "Local : 00042 – Remote : -" and, on the next line, "nouveau - 3 nouveaux fichiers, 0
        // existants, 0 uniquement sur le remote".
        const QString subtitle =
            QStringLiteral("Local : ") + info.localId + QStringLiteral(" – Remote : ") +
            info.remoteId.value_or(QStringLiteral("-")) + QLatin1Char('\n') +
            (info.existsOnServer ? QStringLiteral("existant") : QStringLiteral("nouveau")) +
            QStringLiteral(" - ") + QString::number(info.newFileCount) +
            QStringLiteral(" nouveaux fichiers, ") + QString::number(info.existingFileCount) +
            QStringLiteral(" existants, ") + QString::number(info.remoteOnlyCount) +
            QStringLiteral(" uniquement sur le remote");
        auto* row = new QTreeWidgetItem(tree);
        row->setText(0, fullName(info.legacyPatient) + QLatin1Char('\n') + subtitle);
        row->setToolTip(0, plainToolTip(row->text(0)));
        QFont bold = row->font(0);
        row->setFont(0, bold);
        // The server-only pictures come before the local files and in red, so that they stand out
        // at the top of a long folder.
        for (const RemoteFileInfo& remote : info.remoteOnlyFiles) {
            auto* child = new QTreeWidgetItem(row);
            child->setIcon(0, remoteOnlyIcon);
            child->setText(0, remote.name);
            child->setForeground(0, kRemoteOnlyColor);
        }
        for (const FileImportInfo& file : info.files) {
            auto* child = new QTreeWidgetItem(row);
            child->setIcon(0, file.existsRemotely ? existingIcon : newIcon);
            child->setText(0, file.name);
        }
    }
    // What the analysis left out, each with its reason, the path as a tooltip.
    const QIcon ignoredIcon =
        MaterialIcons::icon(QStringLiteral("block"), kCompactIconPx, AppThemeData::outline());
    // Adds nothing for an empty list, so a clean analysis shows no empty group. The title ends in
    // the number of rows: two ignored files give "Fichiers ignorés : 2". It captures by reference
    // and is used only inside this method.
    const auto addIgnoredGroup = [&](const QString& title,
                                     const QList<QPair<QString, QString>>& rows) {
        if (rows.isEmpty()) {
            return;
        }
        auto* group = new QTreeWidgetItem(tree);
        group->setText(0, title + QString::number(rows.size()));
        for (const auto& [text, path] : rows) {
            auto* child = new QTreeWidgetItem(group);
            child->setIcon(0, ignoredIcon);
            child->setText(0, text);
            child->setToolTip(0, plainToolTip(path));
        }
    };
    QList<QPair<QString, QString>> ignoredPatients;
    for (const IgnoredPatientInfo& ignored : summary.ignoredPatients) {
        ignoredPatients.append({LegacyImportWorkflow::shownName(ignored.legacyPatient) +
                                    QStringLiteral(" (Id ") +
                                    LegacyImportWorkflow::shownText(ignored.legacyPatient.id) +
                                    QStringLiteral(") : ") + ignored.reason,
                                QString()});
    }
    addIgnoredGroup(QStringLiteral("Patients ignorés : "), ignoredPatients);
    QList<QPair<QString, QString>> ignoredFiles;
    for (const IgnoredFileInfo& ignored : summary.ignoredFiles) {
        ignoredFiles.append({LegacyImportWorkflow::shownText(ignored.name) + QStringLiteral(" (") +
                                 LegacyImportWorkflow::shownName(ignored.legacyPatient) +
                                 QStringLiteral(") : ") + ignored.reason,
                             ignored.path});
    }
    addIgnoredGroup(QStringLiteral("Fichiers ignorés : "), ignoredFiles);
    dialog->setContent(tree);
    dialog->setDefaultButton(dialog->addButton(QStringLiteral("Fermer"), QDialog::Accepted));
    return dialog;
}

// Touches no member after the co_await, so it needs no guarded pointer, unlike the steps that
// store an outcome.
QCoro::Task<> LegacyImportRootPage::showDetails()
{
    if (!m_summary || !window()) {
        co_return;
    }
    QCoro::Task<int> running = LegacyImportDialog::run(detailsDialog(window(), *m_summary));
    co_await std::move(running);
}

// Shows the failures of the last import, and nothing when there are none. The button that leads
// here is hidden in that case, and the test also covers a call without a result.
QCoro::Task<> LegacyImportRootPage::showImportErrors()
{
    if (!m_importResult || m_importResult->errors.isEmpty() || !window()) {
        co_return;
    }
    auto* dialog =
        new LegacyImportDialog(window(), QStringLiteral("Erreurs d'import"), kDialogContentWidthPx);
    auto* list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("ErrorList"));
    list->setWordWrap(true);
    // The lines are copied into the list's items, so the dialog keeps them even if m_importResult
    // is reset while it is open.
    list->addItems(m_importResult->errors);
    dialog->setContent(list);
    dialog->setDefaultButton(dialog->addButton(QStringLiteral("Fermer"), QDialog::Accepted));
    QCoro::Task<int> running = LegacyImportDialog::run(dialog);
    co_await std::move(running);
}

} // namespace orvanta
