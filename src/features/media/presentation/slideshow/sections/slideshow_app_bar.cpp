/*
 * Shows the title and actions for the slideshow's current picture: retouch, full screen, download
 * and delete. The shown picture is not stored; it is worked out from the patient's list and the
 * shared index slot whenever it is needed. Changes of the list, the index, the full-screen mode or
 * the user settings all lead to refresh(), which redraws the bar. The actions are coroutines that
 * outlast a click, so they take what they need before suspending and check that the bar still
 * exists before using it again.
 */
#include "src/features/media/presentation/slideshow/sections/slideshow_app_bar.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/back_action.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/menu_placement.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/home/presentation/utils/home_navigation.h"
#include "src/features/media/presentation/controllers/media_controller.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/slideshow/editing/pages/media_editing_page.h"
#include "src/features/media/presentation/slideshow/providers/slideshow_provider.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace orvanta {

namespace {

QToolButton* barButton(QWidget* parent, const char* name, const QString& icon,
                       const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(MaterialIcons::icon(icon, 24, Qt::white));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    // Without a focus policy a click leaves the keyboard focus with the widget that had it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    // The radius of 20 is half of the 40 pixel side, so the hover background is a circle.
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 20px; background: transparent; }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 30); }"
                       "QToolButton::menu-indicator { image: none; }"));
    return button;
}

} // namespace

SlideshowAppBar::SlideshowAppBar(PatientEntity patient, QWidget* parent)
    : QWidget(parent)
    , m_patient(std::move(patient))
{
    setObjectName(QStringLiteral("SlideshowAppBar"));
    setFixedHeight(kHeightPx);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#SlideshowAppBar { background: black; }"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 0, 0, 0);
    outer->setSpacing(0);
    m_back = barButton(this, "SlideshowBackButton", QStringLiteral("arrow_back"),
                       QStringLiteral("Retour"));
    markAsBackAction(m_back);
    connect(m_back, &QToolButton::clicked, this, [this]() {
        if (Navigator* navigator = navigatorOf(this)) {
            navigator->pop();
        }
    });
    outer->addWidget(m_back);
    // Holds everything except the back button. refresh() can thus hide the title and actions
    // together when there is no picture, and the user can still leave.
    m_content = new QWidget(this);
    outer->addWidget(m_content, 1);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(4);

    m_title = new QLabel(m_content);
    m_title->setObjectName(QStringLiteral("SlideshowTitle"));
    // Names are shown as typed; with automatic detection, a name containing markup would be
    // rendered as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_title->setStyleSheet(
        QStringLiteral("QLabel { color: white; font-size: 18px; selection-background-color:"
                       " rgba(255, 255, 255, 64); selection-color: white; }"));
    // The label's own width is ignored, so a long title takes only the space the buttons leave and
    // cannot widen the bar.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);

    m_retouch = barButton(m_content, "SlideshowRetouchButton", QStringLiteral("tune"),
                          QStringLiteral("Retouche"));
    connect(m_retouch, &QToolButton::clicked, this, [this]() { fireAndForget(retouch()); });
    m_fullscreen = barButton(m_content, "SlideshowFullscreenButton", QStringLiteral("fullscreen"),
                             QStringLiteral("Plein écran"));
    // Only the slot is changed here; the icon and tooltip follow through the subscription that
    // calls refresh(). The slot is assigned further down, before a click can arrive.
    connect(m_fullscreen, &QToolButton::clicked, this,
            [this]() { m_fullscreenSlot->setState(!m_fullscreenSlot->state()); });
    m_download = barButton(m_content, "SlideshowDownloadButton", QStringLiteral("download"),
                           QStringLiteral("Télécharger l'image"));
    connect(m_download, &QToolButton::clicked, this, [this]() { openDownloadMenu(); });
    m_delete = barButton(m_content, "SlideshowDeleteButton", QStringLiteral("delete"),
                         QStringLiteral("Supprimer"));
    connect(m_delete, &QToolButton::clicked, this, [this]() { fireAndForget(deleteShown()); });
    row->addWidget(m_retouch);
    row->addWidget(m_fullscreen);
    row->addWidget(m_download);
    row->addWidget(m_delete);

    AppScope& scope = AppScope::instance();
    // The list belongs to this patient, while the index and the full-screen mode are shared by all
    // slideshows.
    m_list = scope.read(mediaListNotifierProvider(), m_patient.id);
    m_indexSlot = scope.read(slideshowCurrentIndexStateProvider());
    m_fullscreenSlot = scope.read(slideshowIsFullscreenStateProvider());
    // The subscriptions come after the widgets are built, since refresh() writes to the title, the
    // content and the full-screen button.
    m_listSubscription = StateSubscription(m_list, [this](const MediaListValue&) { refresh(); });
    m_indexSubscription = StateSubscription(m_indexSlot, [this](int) { refresh(); });
    m_fullscreenSubscription = StateSubscription(m_fullscreenSlot, [this](bool) { refresh(); });
    try {
        std::shared_ptr<UserSettingsNotifier> settings = userSettingsNotifierProvider();
        m_showAdditionalInfos = settings->state().showAdditionalInfos;
        m_settingsSubscription =
            StateSubscription(settings, [this](const UserSettingsEntity& value) {
                m_showAdditionalInfos = value.showAdditionalInfos;
                refresh();
            });
    } catch (...) {
        // Without the user settings the title shows the patient alone.
    }
    refresh();
}

// The index stays in place, which shows the picture that followed the deleted one. Deleting index
// 1 of 5 leaves 4 pictures and gives 1; deleting index 4 of 5 gives min(4, 3) = 3, the new last
// one. An empty list gives no index.
std::optional<int> SlideshowAppBar::indexAfterDeletion(int clampedIndex, int count)
{
    if (count <= 0) {
        return std::nullopt;
    }
    return std::max(0, std::min(clampedIndex, count - 1));
}

std::optional<int> SlideshowAppBar::clampedIndex() const
{
    const MediaListValue& value = m_list->state();
    // An empty list must leave here: std::clamp below would get an upper bound of -1 under a lower
    // bound of 0, which is undefined.
    if (!value.hasData() || value.value().isEmpty()) {
        return std::nullopt;
    }
    const int count = static_cast<int>(value.value().size());
    // The shared slot can point past this list, for instance when the list has shrunk or another
    // patient's slideshow set it. A slot of 7 with 3 pictures gives 2.
    return std::clamp(m_indexSlot->state(), 0, count - 1);
}

// Returns a copy, so callers can keep the picture across a suspension while the list is reloaded.
std::optional<MediaEntity> SlideshowAppBar::shownMedia() const
{
    const std::optional<int> index = clampedIndex();
    if (!index) {
        return std::nullopt;
    }
    return m_list->state().value().at(*index);
}

void SlideshowAppBar::refresh()
{
    const std::optional<MediaEntity> shown = shownMedia();
    // While the list has no data or is empty, only the back button remains.
    m_content->setVisible(shown.has_value());
    if (!shown) {
        return;
    }
    m_title->setText(m_showAdditionalInfos
                         ? m_patient.fullName() + QStringLiteral(" - ") + shown->name
                         : m_patient.fullName());
    const bool fullscreen = m_fullscreenSlot->state();
    m_fullscreen->setIcon(MaterialIcons::icon(fullscreen ? QStringLiteral("fullscreen_exit")
                                                         : QStringLiteral("fullscreen"),
                                              24, Qt::white));
    const QString tip =
        fullscreen ? QStringLiteral("Quitter le plein écran") : QStringLiteral("Plein écran");
    m_fullscreen->setToolTip(tip);
    m_fullscreen->setAccessibleName(tip);
}

void SlideshowAppBar::openDownloadMenu()
{
    // Closes a menu that is still open, so that two never stand over each other.
    if (m_menu) {
        m_menu->close();
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("SlideshowDownloadMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 24px 0 16px; }"
                                       "QMenu::icon { padding-left: 12px; }"));
    QAction* raw = menu->addAction(
        MaterialIcons::icon(QStringLiteral("high_quality"), 20, AppThemeData::primary()),
        QStringLiteral("Image d'origine"));
    // The action's data, not its label, is what download() compares, so the labels can change
    // freely.
    raw->setData(QStringLiteral("raw"));
    QAction* preview =
        menu->addAction(MaterialIcons::icon(QStringLiteral("image"), 20, AppThemeData::primary()),
                        QStringLiteral("Image optimisée"));
    preview->setData(QStringLiteral("preview"));
    connect(menu, &QMenu::triggered, this,
            [this](QAction* action) { fireAndForget(download(action->data().toString())); });
    m_menu = menu;
    // popup() returns at once, so the choice arrives later through triggered(); closing the menu
    // without a choice starts nothing.
    menu->popup(menuPositionUnder(m_download, menu->sizeHint()));
}

QCoro::Task<> SlideshowAppBar::retouch()
{
    QPointer<SlideshowAppBar> self(this);
    const std::optional<MediaEntity> shown = shownMedia();
    Navigator* navigator = navigatorOf(this);
    if (!shown || !navigator) {
        co_return;
    }
    auto* page = new MediaEditingPage(*shown, m_patient, navigator);
    QCoro::Task<QVariant> route = navigator->push(page, RouteTransition::Fade);
    // Suspends until the retouch page is closed; the slideshow, and this bar with it, may be gone
    // by then.
    const QVariant result = co_await std::move(route);
    // The route gives true only after a saved retouch. Closing without one gives an empty
    // QVariant, whose toBool() is false.
    if (!self || !result.toBool()) {
        co_return;
    }
    // The local pointer keeps the notifier alive if the bar is destroyed during the reload.
    const std::shared_ptr<MediaListNotifier> list = m_list;
    QCoro::Task<> reload = list->refresh();
    co_await std::move(reload);
}

QCoro::Task<> SlideshowAppBar::download(QString kind)
{
    QPointer<SlideshowAppBar> self(this);
    // The picture is fixed at the time of the choice; paging on during the download does not
    // change what is saved.
    const std::optional<MediaEntity> shown = shownMedia();
    if (!shown) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        const std::shared_ptr<MediaController> controller = sl().get<MediaController>();
        // "raw" fetches the original and any other kind the optimized picture, as in the download
        // of a selection.
        if (kind == QLatin1String("raw")) {
            QCoro::Task<bool> saving =
                controller->downloadMediaRaw(this, *shown, m_patient, userId);
            const bool saved = co_await std::move(saving);
            // The result is deliberately unused: only an exception leads to a message from here.
            Q_UNUSED(saved);
        } else {
            QCoro::Task<bool> saving =
                controller->downloadMediaPreview(this, *shown, m_patient, userId);
            const bool saved = co_await std::move(saving);
            Q_UNUSED(saved);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // If the bar is gone there is no widget to show the error on, and the failure is dropped.
    if (failure && self) {
        SnackbarController::showErrorSnackbar(self, failure);
    }
}

QCoro::Task<> SlideshowAppBar::deleteShown()
{
    QPointer<SlideshowAppBar> self(this);
    const std::optional<MediaEntity> shown = shownMedia();
    // Taken before the confirmation, so the place to return to is that of the deleted picture even
    // if the slot changes in the meantime.
    const std::optional<int> shownIndex = clampedIndex();
    if (!shown || !shownIndex) {
        co_return;
    }
    // Held locally, because the list and the slot are used after suspensions during which the bar
    // may go.
    const std::shared_ptr<MediaListNotifier> list = m_list;
    const std::shared_ptr<StateNotifier<int>> indexSlot = m_indexSlot;
    bool deleted = false;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<MediaController> controller = sl().get<MediaController>();
        QCoro::Task<bool> asking =
            controller->deleteMediaWithConfirmation(this, *shown, m_patient, AppScope::instance());
        deleted = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the failure test, since the snackbar needs the bar.
    if (!self) {
        co_return;
    }
    if (failure) {
        SnackbarController::showErrorSnackbar(self, failure);
        co_return;
    }
    // Nothing was removed, so the list and the index stay as they are.
    if (!deleted) {
        co_return;
    }
    // The reload must come before the count, which has to be that of the list without the deleted
    // picture.
    QCoro::Task<> reload = list->refresh();
    co_await std::move(reload);
    // Checked again: the reload was a further suspension in which the bar may have been destroyed.
    if (!self) {
        co_return;
    }
    const MediaListValue& value = list->state();
    // A list without data counts as 0 and so closes the slideshow like an empty one.
    const int count = value.hasData() ? static_cast<int>(value.value().size()) : 0;
    const std::optional<int> next = indexAfterDeletion(*shownIndex, count);
    if (next) {
        // Setting the slot lets its subscribers follow, this bar among them, so no direct
        // refresh() is needed.
        indexSlot->setState(*next);
        co_return;
    }
    // No picture is left to show, so the slideshow closes itself if the navigator has a page to go
    // back to.
    Navigator* navigator = navigatorOf(this);
    if (navigator && navigator->canPop()) {
        navigator->pop();
    }
}

} // namespace orvanta
