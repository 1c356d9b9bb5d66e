/*
 * Shows the patient's title and the actions of the patient page, and swaps most of them for a
 * selection bar while pictures are being selected. The selection, the settings and the picture
 * list live in shared notifiers; a change in any of them leads to render(), which recomputes the
 * whole bar from their current state. Back, edit and delete are passed on as signals, while work
 * on pictures goes through the hooks given at construction. Those flows are coroutines started by
 * button clicks, and the ones on a selection check that the bar still exists before they touch it
 * again.
 */
#include "src/features/patient/presentation/pages/patient_detail_app_bar.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/back_action.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/failure_toast.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/providers/media_selection_provider.h"
#include "src/features/patient/presentation/dialogs/patient_name_dialog.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace orvanta {

namespace {
constexpr int kIconPx = 24;
const QString kTitleStyle = QStringLiteral("color: white; font-size: 20px; font-weight: 500;");
} // namespace

// Builds all the buttons once, for both modes; render() later only shows, hides and enables them.
// The notifiers must be read before the final render(), which uses the selection and the settings
// without a null check.
PatientDetailAppBar::PatientDetailAppBar(const PatientEntity& patient,
                                         const PatientPageMediaHooks& hooks, QWidget* parent)
    : QWidget(parent)
    , m_patient(patient)
    , m_hooks(hooks)
{
    setObjectName(QStringLiteral("PatientDetailAppBar"));
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the bar's colour would be missing.
    setAttribute(Qt::WA_StyledBackground, true);
    // The background is bound to the object name so that child widgets do not inherit it. The 20
    // pixel radius is half of the 40 pixel buttons, which makes the hover mark a circle.
    setStyleSheet(QStringLiteral("QWidget#PatientDetailAppBar { background: %1; }"
                                 " QToolButton { border: none; border-radius: 20px; }"
                                 " QToolButton:hover { background: rgba(255, 255, 255, 36); }")
                      .arg(AppThemeData::primary().name()));
    setFixedHeight(kHeightPx);

    m_back = action(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "PatientBackButton");
    markAsBackAction(m_back);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("PatientDetailTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_title->setStyleSheet(kTitleStyle);
    // With an Ignored width the text's own length does not count in the layout. Otherwise a long
    // name would widen the bar, and each shortened text would change the width it was measured
    // against.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_zoom = action(QStringLiteral("zoom_in"), QStringLiteral("Afficher le nom en grand"),
                    "PatientZoomNameButton");

    m_refresh = action(QStringLiteral("refresh"), QStringLiteral("Recharger la liste des photos"),
                       "PatientRefreshPicturesButton");
    m_selectionMode = action(QStringLiteral("checklist"), QStringLiteral("Mode sélection"),
                             "PatientSelectionModeButton");
    m_edit =
        action(QStringLiteral("edit"), QStringLiteral("Editer le patient"), "PatientEditButton");
    m_delete = action(QStringLiteral("delete"), QStringLiteral("Supprimer le patient"),
                      "PatientDeleteButton");
    m_import = action(QStringLiteral("add_photo_alternate"), QStringLiteral("Importer des médias"),
                      "PatientImportButton");
    // The selection mode's actions make a bar of their own, whose close button is the page's
    // way back while it shows (a way back nested deeper than the back arrow wins): Escape, the
    // mouse's back button and Alt+Left end the selection before they leave the page.
    m_selectionBar = new QWidget(this);
    m_selectionBar->setObjectName(QStringLiteral("PatientSelectionBar"));
    m_selectAll = action(QStringLiteral("select_all"), QStringLiteral("Tout sélectionner"),
                         "PatientSelectAllButton", m_selectionBar);
    m_download =
        action(QStringLiteral("download"), QStringLiteral("Télécharger les médias sélectionnés"),
               "PatientDownloadSelectedButton", m_selectionBar);
    m_deleteSelected =
        action(QStringLiteral("delete"), QStringLiteral("Supprimer les sélectionnés"),
               "PatientDeleteSelectedButton", m_selectionBar);
    m_closeSelection = action(QStringLiteral("close"), QStringLiteral("Quitter le mode sélection"),
                              "PatientCloseSelectionButton", m_selectionBar);
    markAsBackAction(m_closeSelection);

    auto* downloadMenu = new QMenu(m_download);
    downloadMenu->setObjectName(QStringLiteral("PatientDownloadMenu"));
    downloadMenu->setStyleSheet(
        QStringLiteral("QMenu::item { min-height: 48px; padding: 0 24px 0 16px; }"));
    QAction* raw = downloadMenu->addAction(QStringLiteral("Images d'origine"));
    // The data, not the visible label, is what reaches the download hook as its kind, so the
    // labels can be reworded freely.
    raw->setData(QStringLiteral("raw"));
    QAction* preview = downloadMenu->addAction(QStringLiteral("Images optimisées"));
    preview->setData(QStringLiteral("preview"));
    m_download->setMenu(downloadMenu);
    // A press opens the menu at once, so the button has no click handler; the download starts from
    // the menu's triggered signal.
    m_download->setPopupMode(QToolButton::InstantPopup);
    m_download->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    connect(downloadMenu, &QMenu::triggered, this,
            [this](QAction* chosen) { fireAndForget(download(chosen->data().toString())); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 12, 0);
    layout->setSpacing(2);
    layout->addWidget(m_back);
    layout->addSpacing(8);
    layout->addWidget(m_title, 1);
    layout->addWidget(m_zoom);
    layout->addSpacing(12);
    // Both sets of buttons stay in the layout together. Hidden ones take no room, so the visible
    // set closes up on the right.
    for (QToolButton* button : {m_refresh, m_selectionMode, m_edit, m_delete, m_import}) {
        layout->addWidget(button);
    }
    auto* selectionLayout = new QHBoxLayout(m_selectionBar);
    selectionLayout->setContentsMargins(0, 0, 0, 0);
    selectionLayout->setSpacing(layout->spacing());
    for (QToolButton* button : {m_selectAll, m_download, m_deleteSelected, m_closeSelection}) {
        selectionLayout->addWidget(button);
    }
    layout->addWidget(m_selectionBar);

    AppScope& scope = AppScope::instance();
    m_selection = scope.read(mediaSelectionNotifierProvider());
    m_settings = userSettingsNotifierProvider();
    try {
        // The list is read for the id the bar is built with. setPatient() does not read it again,
        // so a new entity must carry the same id for the pictures to match.
        m_pictures = scope.read(mediaListNotifierProvider(), m_patient.id);
    } catch (...) {
        // No picture list without a signed-in user: the actions on pictures stay disabled.
        m_pictures.reset();
    }

    connect(m_back, &QToolButton::clicked, this, &PatientDetailAppBar::backRequested);
    connect(m_edit, &QToolButton::clicked, this, &PatientDetailAppBar::editRequested);
    connect(m_delete, &QToolButton::clicked, this, &PatientDetailAppBar::deleteRequested);
    connect(m_zoom, &QToolButton::clicked, this, [this]() { fireAndForget(showName()); });
    connect(m_refresh, &QToolButton::clicked, this, [this]() { fireAndForget(reloadPictures()); });
    connect(m_import, &QToolButton::clicked, this, [this]() { fireAndForget(importPictures()); });
    connect(m_selectionMode, &QToolButton::clicked, this,
            [this]() { m_selection->toggleSelectionMode(); });
    // One button for both directions: with 3 of 3 pictures selected it clears the selection, with
    // 2 of 3 it selects all. The empty check stops 0 of 0 from counting as everything selected.
    connect(m_selectAll, &QToolButton::clicked, this, [this]() {
        const QList<MediaEntity> all = pictures();
        if (!all.isEmpty() && m_selection->state().selectedCount() == all.size()) {
            m_selection->clearSelection();
        } else {
            m_selection->selectAll(all);
        }
    });
    connect(m_deleteSelected, &QToolButton::clicked, this,
            [this]() { fireAndForget(deleteSelection()); });
    connect(m_closeSelection, &QToolButton::clicked, this, [this]() {
        m_selection->clearSelection();
        // The mode can only be toggled, so its state is read again after the clearing; toggling
        // blindly could turn the mode back on.
        if (m_selection->state().isSelectionMode) {
            m_selection->toggleSelectionMode();
        }
    });

    // Each subscription ignores the value it is handed and has render() read all the states again,
    // so the order in which changes arrive does not matter.
    m_selectionSubscription =
        StateSubscription(m_selection, [this](const MediaSelectionState&) { render(); });
    m_settingsSubscription =
        StateSubscription(m_settings, [this](const UserSettingsEntity&) { render(); });
    if (m_pictures) {
        m_picturesSubscription =
            StateSubscription(m_pictures, [this](const MediaListValue&) { render(); });
    }
    // Sets the first titles, icons and visibilities; until here the buttons have only their
    // construction defaults.
    render();
}

PatientDetailAppBar::~PatientDetailAppBar() = default;

// Takes over new details of the patient, such as a changed name, and redraws at once.
void PatientDetailAppBar::setPatient(const PatientEntity& patient)
{
    m_patient = patient;
    render();
}

// The count wins over the name only once something is selected: 3 selected gives "3
// sélectionné(s)", while selection mode with 0 selected still shows the name. The id is added
// after " - " when the setting asks for it.
QString PatientDetailAppBar::titleFor(const PatientEntity& patient, bool showAdditionalInfos,
                                      bool selectionMode, int selectedCount)
{
    if (selectionMode && selectedCount > 0) {
        return QString::number(selectedCount) + QStringLiteral(" sélectionné(s)");
    }
    if (showAdditionalInfos) {
        return patient.fullName() + QStringLiteral(" - ") + patient.id;
    }
    return patient.fullName();
}

// Makes one icon button, owned by the given parent, or by the bar when none is given. The caller
// still has to place it in a layout and connect it.
QToolButton* PatientDetailAppBar::action(const QString& icon, const QString& tooltip,
                                         const char* objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent ? parent : this);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The second colour is white at 97 of 255, about 38 percent opaque.
    button->setIcon(MaterialIcons::icon(icon, kIconPx, Qt::white, QColor(255, 255, 255, 97)));
    button->setIconSize(QSize(kIconPx, kIconPx));
    button->setFixedSize(40, 40);
    return button;
}

// Answers an empty list both when there is no notifier and when its state holds no value, so
// callers need no separate case for loading or failure. The list is a copy and stays valid if the
// state changes afterwards.
QList<MediaEntity> PatientDetailAppBar::pictures() const
{
    if (!m_pictures) {
        return {};
    }
    const QList<MediaEntity>* loaded = m_pictures->state().valueOrNull();
    return loaded ? *loaded : QList<MediaEntity>();
}

// Derives the whole bar from the current states and keeps nothing from the previous call except
// the widgets, so it can be called at any time and in any mode.
void PatientDetailAppBar::render()
{
    const MediaSelectionState& selection = m_selection->state();
    const bool selecting = selection.isSelectionMode;
    const int selected = selection.selectedCount();
    const int pictureCount = static_cast<int>(pictures().size());
    m_titleText = titleFor(m_patient, m_settings->state().showAdditionalInfos, selecting, selected);
    showTitle();

    m_zoom->setVisible(!selecting);
    for (QToolButton* button : {m_refresh, m_selectionMode, m_edit, m_delete}) {
        button->setVisible(!selecting);
    }
    // A hook that was not given is an empty function; its button is hidden rather than left
    // without effect. Download and deletion below follow the same rule.
    m_import->setVisible(!selecting && bool(m_hooks.importMedias));
    m_selectionBar->setVisible(selecting);
    m_selectAll->setVisible(selecting);
    m_download->setVisible(selecting && bool(m_hooks.downloadSelected));
    m_deleteSelected->setVisible(selecting && bool(m_hooks.deleteSelected));
    m_closeSelection->setVisible(selecting);

    // Compares counts, not the pictures themselves: 5 selected of 5 offers to deselect, 4 of 5
    // offers to select all. Without the first test an empty list would count as fully selected.
    const bool allSelected = pictureCount > 0 && selected == pictureCount;
    m_selectAll->setEnabled(pictureCount > 0);
    m_selectAll->setToolTip(allSelected ? QStringLiteral("Tout désélectionner")
                                        : QStringLiteral("Tout sélectionner"));
    m_selectAll->setIcon(
        MaterialIcons::icon(allSelected ? QStringLiteral("deselect") : QStringLiteral("select_all"),
                            kIconPx, Qt::white, QColor(255, 255, 255, 97)));
    // Needs a selection, unlike select all, which needs only a loaded picture.
    m_download->setEnabled(selected > 0);
    m_deleteSelected->setEnabled(selected > 0);
    m_selectionMode->setEnabled(true);
    // Without a notifier there is nothing to reload, and reloadPictures() would return at once.
    m_refresh->setEnabled(bool(m_pictures));
}

// Fits the full title kept in m_titleText to the label's present width. It starts from the full
// text each time, so a bar that grows again gets back the letters it had cut.
void PatientDetailAppBar::showTitle()
{
    // One line: a title too long for the bar is cut with an ellipsis (the whole of it in the
    // tooltip).
    const QFontMetrics metrics(m_title->font());
    const QString shown = metrics.elidedText(m_titleText, Qt::ElideRight, m_title->width());
    m_title->setText(shown);
    // A tooltip guesses whether its text is rich text, so the title is converted and its special
    // characters escaped: a name containing "<" shows as typed. No tooltip is set when nothing was
    // cut.
    m_title->setToolTip(shown == m_titleText ? QString() : Qt::convertFromPlainText(m_titleText));
}

void PatientDetailAppBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Comes after the base handler because the cut depends on the label's width; render() alone
    // would not notice a resized window.
    showTitle();
}

QCoro::Task<> PatientDetailAppBar::reloadPictures()
{
    // The local shared pointer, captured by the lambda too, keeps the notifier alive until the
    // refresh ends, even if the bar is deleted meanwhile.
    const std::shared_ptr<MediaListNotifier> pictures = m_pictures;
    if (!pictures) {
        co_return;
    }
    QCoro::Task<> run = runShowingFailure(this, [pictures]() { return pictures->refresh(); });
    co_await run;
}

QCoro::Task<> PatientDetailAppBar::importPictures()
{
    // Works on a copy of the hook, held in the coroutine's frame, so the function outlives the bar
    // if the page closes during the import. After the wait no member is touched.
    const auto importMedias = m_hooks.importMedias;
    if (importMedias) {
        QCoro::Task<> flow = importMedias(this, m_patient);
        co_await flow;
    }
}

// Looks the patient up by id in the shared list. A patient that is not listed, like a list that
// cannot be read, falls back to the page's own copy, so a name is always returned unless that copy
// has none.
QString PatientDetailAppBar::currentFullName() const
{
    // The patient list follows every rename, made here or pushed by another workstation; the
    // page's own copy follows the renames made from the page only.
    try {
        const std::shared_ptr<PatientListNotifier> list =
            AppScope::instance().read(patientListNotifierProvider());
        for (const PatientEntity& listed : list->latestPatients()) {
            if (listed.id == m_patient.id) {
                return listed.fullName();
            }
        }
    } catch (...) {
        // The list failed to load: the page's own copy.
    }
    return m_patient.fullName();
}

// The name is looked up when the button is clicked, not when the bar was last drawn. How the
// dialog was closed makes no difference, so its code is dropped.
QCoro::Task<> PatientDetailAppBar::showName()
{
    QWidget* host = window();
    if (!host) {
        co_return;
    }
    QCoro::Task<int> shown =
        ScrimDialog::openAndAwait(new PatientNameDialog(host, currentFullName()));
    co_await shown;
}

// The download hook takes one argument more than a SelectionAction, so a lambda binds the kind and
// passes the rest through. The kind comes by value because the menu handler that started the
// coroutine has returned by the time it resumes.
QCoro::Task<> PatientDetailAppBar::download(QString kind)
{
    const auto downloadSelected = m_hooks.downloadSelected;
    if (!downloadSelected) {
        co_return;
    }
    QCoro::Task<> run =
        runOnSelection([downloadSelected, kind](QWidget* context, PatientEntity patient,
                                                QList<MediaEntity> selection, QString userId) {
            return downloadSelected(context, std::move(patient), std::move(selection),
                                    std::move(userId), kind);
        });
    co_await run;
}

// The deletion hook already has the shape of a SelectionAction and is passed on as it is.
QCoro::Task<> PatientDetailAppBar::deleteSelection()
{
    const auto deleteSelected = m_hooks.deleteSelected;
    if (!deleteSelected) {
        co_return;
    }
    QCoro::Task<> run = runOnSelection(deleteSelected);
    co_await run;
}

// The common path of download and deletion: collects the user id and the selected pictures, awaits
// the action, then reports a failure or ends the selection. The action answers whether it was
// carried out; on false the selection and its mode stay, so the user can go on from there.
QCoro::Task<> PatientDetailAppBar::runOnSelection(SelectionAction action)
{
    QPointer<PatientDetailAppBar> self(this);
    // Kept apart from the member so that the notifier can still be used after the wait without
    // going through the bar.
    const std::shared_ptr<MediaSelectionNotifier> selection = m_selection;
    std::exception_ptr failure;
    bool done = false;
    // Reading the user id is inside the try as well, so a failure there is reported in the same
    // way as one from the action.
    try {
        // The user id of this moment, the selection as the bar last showed it.
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        QCoro::Task<bool> flow =
            action(this, m_patient, selection->state().selectedMedias(), userId);
        done = co_await flow;
    } catch (...) {
        // The exception is only stored here, since whether it may be shown depends on the bar
        // still being there.
        failure = std::current_exception();
    }
    // A bar that was deleted or is no longer visible gets no error message, and the selection is
    // left untouched.
    if (!self || !self->isVisible()) {
        co_return;
    }
    if (failure) {
        SnackbarController::showErrorSnackbar(self, failure);
    } else if (done) {
        // Ends the selection as the close button does: clear first, then leave the mode only if it
        // is still on.
        selection->clearSelection();
        if (selection->state().isSelectionMode) {
            selection->toggleSelectionMode();
        }
    }
}

} // namespace orvanta
