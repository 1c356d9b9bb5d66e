/*
 * Shows the state of the window capture in the settings and leads to its configuration. The first
 * show starts a load of the permission, the area, the target and the saved picture; rebuild() then
 * replaces the card's body with either the permission panel or the configured view. Closing the
 * configuration dialog runs the same load again, while the panel's check button asks for the
 * permission alone. The loads are coroutines that hold a QPointer to the card, since it may be
 * destroyed while they wait.
 */
#include "src/features/image_processing/external_source_capture/presentation/widgets/external_source_capture_settings_card.h"

#include "platform/async/fire_and_forget.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/plain_tool_tip.h"
#include "platform/widgets/toast_host.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/has_screen_capture_permission_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/load_capture_area_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/load_target_app_use_case.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/open_screen_capture_settings_use_case.h"
#include "src/features/image_processing/external_source_capture/presentation/utils/capture_area_geometry.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/external_source_capture_config_dialog.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/saved_preview_with_overlay.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/settings/presentation/widgets/settings_styles.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

namespace {

QLabel* iconLabel(const QString& name, int sizePx, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(MaterialIcons::pixmap(name, sizePx, color, parent->devicePixelRatioF()));
    label->setFixedSize(sizePx, sizePx);
    return label;
}

// Plain text keeps Qt from taking characters such as < in the text for markup.
QLabel* wrapped(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ExternalSourceCaptureSettingsCard::ExternalSourceCaptureSettingsCard(QWidget* parent)
    : SettingsCard(QStringLiteral("photo_camera"), kTitle,
                   QStringLiteral("Configurez la capture depuis une application externe."), parent)
{
    setObjectName(QStringLiteral("ExternalSourceCaptureSettingsCard"));
    m_configure = new QPushButton(MaterialIcons::icon(QStringLiteral("settings"), 18, Qt::white),
                                  QStringLiteral("Configurer"), this);
    m_configure->setObjectName(QStringLiteral("CaptureConfigureButton"));
    m_configure->setMinimumHeight(40);
    m_configure->setProperty("primary", true);
    contentLayout()->addWidget(m_configure, 0, Qt::AlignRight);
    connect(m_configure, &QPushButton::clicked, this,
            [this]() { fireAndForget(openConfigDialog()); });
    // Nothing is loaded yet, so m_permissionGranted is false and the first body is the permission
    // panel, with the configure button hidden. rebuild() sets that button's visibility, so the
    // button has to exist by now.
    rebuild();
}

void ExternalSourceCaptureSettingsCard::showEvent(QShowEvent* event)
{
    SettingsCard::showEvent(event);
    // A widget gets a show event again after being hidden. The flag is set before the task starts
    // and limits this path to one load; later loads come from openConfigDialog().
    if (!m_loadStarted) {
        m_loadStarted = true;
        fireAndForget(loadSettingsState());
    }
}

// Loads in two stages. The permission, the area and the target are gathered in locals and reach
// the card once all three have answered, so a failure in one leaves the earlier state and body in
// place. The preview comes second, and a failure there still ends in a rebuild with the new
// values.
QCoro::Task<> ExternalSourceCaptureSettingsCard::loadSettingsState()
{
    QPointer<ExternalSourceCaptureSettingsCard> self(this);
    bool granted = false;
    std::optional<CaptureAreaEntity> area;
    std::optional<TargetAppEntity> target;
    try {
        const std::shared_ptr<HasScreenCapturePermissionUseCase> permission =
            sl().get<HasScreenCapturePermissionUseCase>();
        QCoro::Task<bool> checking = permission->execute();
        granted = co_await checking;
        const std::shared_ptr<LoadCaptureAreaUseCase> loadArea = sl().get<LoadCaptureAreaUseCase>();
        QCoro::Task<std::optional<CaptureAreaEntity>> loadingArea = loadArea->execute();
        area = co_await loadingArea;
        const std::shared_ptr<LoadTargetAppUseCase> loadTarget = sl().get<LoadTargetAppUseCase>();
        QCoro::Task<std::optional<TargetAppEntity>> loadingTarget = loadTarget->execute();
        target = co_await loadingTarget;
    } catch (...) {
        sl().get<ILogRepository>()->logError(
            QStringLiteral("ExternalSourceCaptureSettingsCard load failed"),
            std::current_exception());
        // Sent after a failure as well: the signal tells that the attempt is over, not that it
        // succeeded.
        if (self) {
            Q_EMIT self->loaded();
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    self->m_permissionGranted = granted;
    self->m_area = area;
    self->m_target = target;
    try {
        const std::shared_ptr<IExternalSourceCaptureRepository> repository =
            sl().get<IExternalSourceCaptureRepository>();
        QCoro::Task<std::optional<QString>> loadingPath = repository->loadLastPreviewPngPath();
        const std::optional<QString> path = co_await loadingPath;
        // The card can also go away during this second wait, so self is tested again before it is
        // written to. Without a path, or with a file that does not open, m_preview keeps the bytes
        // of the earlier load.
        if (self && path && !path->isEmpty()) {
            QFile file(*path);
            if (file.open(QIODevice::ReadOnly)) {
                self->m_preview = file.readAll();
            }
        }
    } catch (...) {
        // A preview that cannot be read leaves the earlier one.
    }
    if (!self) {
        co_return;
    }
    // Cropped afresh on each completed load, since the picture or the area may have changed. If
    // one of them is missing the crop is cleared, so an old one does not stay on view.
    self->m_areaPreview = (self->m_preview && self->m_area)
                              ? cropPreviewPng(*self->m_preview, *self->m_area)
                              : std::nullopt;
    self->rebuild();
    Q_EMIT self->loaded();
}

// Asks for the permission alone; area, target and preview stay as the last load left them. The
// rebuild swaps the panel for the configured body once access is granted, and the message is sent
// for both answers. A check that throws is logged and changes nothing on the card.
QCoro::Task<> ExternalSourceCaptureSettingsCard::refreshScreenCapturePermission()
{
    QPointer<ExternalSourceCaptureSettingsCard> self(this);
    bool granted = false;
    try {
        const std::shared_ptr<HasScreenCapturePermissionUseCase> permission =
            sl().get<HasScreenCapturePermissionUseCase>();
        QCoro::Task<bool> checking = permission->execute();
        granted = co_await checking;
    } catch (...) {
        sl().get<ILogRepository>()->logError(
            QStringLiteral("ExternalSourceCaptureSettingsCard permission check failed"),
            std::current_exception());
        co_return;
    }
    if (!self) {
        co_return;
    }
    self->m_permissionGranted = granted;
    self->rebuild();
    if (ToastHost* host = ToastHost::forWidget(self)) {
        host->showSnackBar(
            granted ? QStringLiteral("Autorisation d'enregistrement de l'écran accordée")
                    : QStringLiteral("Autorisation d'enregistrement de l'écran non accordée"),
            4000, granted ? AppThemeData::primary() : AppThemeData::error());
    }
}

// The dialog's answer is not looked at, so a cancelled dialog leads to a reload too. If the card
// was destroyed while the dialog was open, the reload is skipped.
QCoro::Task<> ExternalSourceCaptureSettingsCard::openConfigDialog()
{
    QPointer<ExternalSourceCaptureSettingsCard> self(this);
    QPointer<QDialog> dialog = new ExternalSourceCaptureConfigDialog(window());
    QCoro::Task<int> answer = ScrimDialog::openAndAwait(dialog);
    co_await answer;
    if (!self) {
        co_return;
    }
    QCoro::Task<> reload = self->loadSettingsState();
    co_await reload;
}

void ExternalSourceCaptureSettingsCard::rebuild()
{
    // A click on the check button can lead here while that button, a child of the old body, is
    // still handling it. deleteLater() therefore puts the deletion off until control is back in
    // the event loop. Hiding the body at once keeps it from taking room beside the new one in the
    // meantime.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_configure->setVisible(m_permissionGranted);
    m_body = m_permissionGranted ? buildConfigured(this) : buildPermissionPanel(this);
    contentLayout()->addWidget(m_body);
}

// Builds from the members as they stand and loads nothing. Without a saved picture the hint is all
// there is, even if a target is stored; otherwise the target row and the cropped picture are left
// out when their values are missing.
QWidget* ExternalSourceCaptureSettingsCard::buildConfigured(QWidget* parent)
{
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("CaptureConfiguredBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (!m_preview) {
        layout->addWidget(wrapped(
            QStringLiteral("Cliquez sur \"Configurer\" pour choisir l'application cible et la zone "
                           "de capture. Un aperçu s'affichera ici après la première capture."),
            body));
        return body;
    }
    if (m_target) {
        auto* row = new QHBoxLayout();
        row->addWidget(iconLabel(QStringLiteral("apps"), 20, AppThemeData::onSurface(), body));
        auto* name = new QLabel(m_target->displayName, body);
        name->setObjectName(QStringLiteral("CaptureTargetName"));
        name->setTextFormat(Qt::PlainText);
        name->setToolTip(plainToolTip(m_target->id));
        // Ignored lets the layout make the label narrower than its text, so a long name does not
        // force the card wider. The text itself is cut at 600 pixels in the label's own font: a
        // name 750 pixels wide ends in an ellipsis, one of 400 stays whole.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setText(name->fontMetrics().elidedText(m_target->displayName, Qt::ElideRight, 600));
        row->addWidget(name, 1);
        layout->addLayout(row);
    }
    auto* preview = new SavedPreviewWithOverlay(*m_preview, m_area, kPreviewHeightPx, body);
    preview->setToolTip(captureAreaTooltip(m_area));
    layout->addWidget(preview, 0, Qt::AlignLeft);
    if (m_areaPreview) {
        layout->addWidget(new QLabel(QStringLiteral("Aperçu de la zone analysée"), body));
        // The picture is already cut to the area, so there is no area left to mark and
        // std::nullopt is passed.
        auto* area =
            new SavedPreviewWithOverlay(*m_areaPreview, std::nullopt, kAreaPreviewHeightPx, body);
        area->setObjectName(QStringLiteral("CaptureAreaPreview"));
        layout->addWidget(area, 0, Qt::AlignLeft);
    }
    return body;
}

QWidget* ExternalSourceCaptureSettingsCard::buildPermissionPanel(QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("CapturePermissionPanel"));
    // One sheet styles the panel and the box inside it, since Qt applies a widget's sheet to its
    // descendants too. The # selectors match object names, so a name changed in setObjectName()
    // has to be changed here as well.
    panel->setStyleSheet(QStringLiteral(
        "QFrame#CapturePermissionPanel { background: #FFF3E0; border: 1px solid #FFB74D;"
        " border-radius: 8px; } QFrame#CapturePathBox { background: white; border-radius: 6px; }"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* head = new QHBoxLayout();
    head->addWidget(iconLabel(QStringLiteral("warning"), 22, QColor(0xEF, 0x6C, 0x00), panel));
    auto* headline = new QLabel(QStringLiteral("Autorisation requise"), panel);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    head->addWidget(headline, 1);
    layout->addLayout(head);
    layout->addWidget(wrapped(
        QStringLiteral(
            "L'autorisation d'enregistrement de l'écran est nécessaire pour la passerelle."),
        panel));

    auto* box = new QFrame(panel);
    box->setObjectName(QStringLiteral("CapturePathBox"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(new QLabel(QStringLiteral("CHEMIN D'ACTIVATION :"), box));
    auto* path = new QLabel(
        QStringLiteral(
            "Réglages Système > Confidentialité et sécurité > Enregistrement de l'écran"),
        box);
    // A label's text cannot be selected with the mouse by default; this lets the user copy the
    // path.
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setFont(QFont(QStringLiteral("monospace")));
    path->setWordWrap(true);
    boxLayout->addWidget(path);
    boxLayout->addWidget(new QLabel(QStringLiteral("Instructions :"), box));
    boxLayout->addWidget(
        wrapped(QStringLiteral("1. Activez l'accès pour cette application.\n2. "
                               "Redémarrez l'application (ou votre Mac) si nécessaire."),
                box));
    layout->addWidget(box);

    auto* actions = new QHBoxLayout();
    auto* open = new QPushButton(QStringLiteral("Ouvrir les réglages"), panel);
    open->setObjectName(QStringLiteral("CaptureOpenSettingsButton"));
    open->setMinimumHeight(40);
    actions->addWidget(open);
    actions->addStretch(1);
    auto* verify =
        new QPushButton(MaterialIcons::icon(QStringLiteral("refresh"), 18, AppThemeData::primary()),
                        QStringLiteral("Vérifier"), panel);
    verify->setObjectName(QStringLiteral("CaptureVerifyButton"));
    verify->setFlat(true);
    actions->addWidget(verify);
    layout->addLayout(actions);

    connect(open, &QPushButton::clicked, this, []() {
        // The lambda is itself a coroutine, and its closure is a temporary that is gone at the end
        // of this statement, so captures would not outlive a suspension. It captures nothing and
        // holds useCase as a local, which lives in the coroutine's frame until the wait is over.
        fireAndForget([]() -> QCoro::Task<> {
            const std::shared_ptr<OpenScreenCaptureSettingsUseCase> useCase =
                sl().get<OpenScreenCaptureSettingsUseCase>();
            QCoro::Task<> opening = useCase->execute();
            co_await opening;
        }());
    });
    // The card is the context object as well as the captured pointer, so the connection ends when
    // the card is destroyed.
    connect(verify, &QPushButton::clicked, this,
            [this]() { fireAndForget(refreshScreenCapturePermission()); });
    return panel;
}

} // namespace orvanta
