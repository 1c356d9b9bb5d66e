/*
 * Lets the user pick an update channel, start a check for updates and see a warning while a macOS
 * permission is missing. The constructor builds the widgets, renders once with default values and
 * then starts two coroutines, one loading the stored channel and one checking the permission. Each
 * coroutine changes m_channel, m_permissionGranted or m_runningChecks and calls render(), which
 * carries them over to the widgets. The card can be destroyed during any wait, so a guarded
 * pointer is tested before members are used again.
 */
#include "src/features/settings/presentation/widgets/check_updates_card.h"

#include "platform/async/fire_and_forget.h"
#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/required_actions_notifier.h"
#include "src/core/services/auto_updater_service.h"
#include "src/core/services/macos_permission_service.h"

#include <QComboBox>
#include <QCoroTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

namespace {
// The channel box, with the drop-down arrow drawn from the icon font.
class ChannelComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // The base class paints first and has finished with its own painter before this one opens, as
    // a widget takes one active painter at a time. A box 200 wide and 40 high gets its 24 px arrow
    // at x = 168, y = 8, which leaves 8 px to the right edge.
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter painter(this);
        const QPixmap arrow =
            MaterialIcons::pixmap(QStringLiteral("arrow_drop_down"), 24, AppThemeData::onSurface());
        painter.drawPixmap(width() - 32, (height() - 24) / 2, arrow);
    }
};

// The style sheet sets colour, background and border but no font, so the font given here, or
// changed later by the caller, stays in force.
QLabel* makeLabel(const QString& text, QWidget* parent, int pixelSize, bool bold,
                  const QString& color)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    return label;
}
} // namespace

CheckUpdatesCard::CheckUpdatesCard(QWidget* parent, int permissionCheckDelayMs)
    : SettingsCard(QStringLiteral("system_update"), QStringLiteral("Mises à jour"),
                   QStringLiteral("Vérifiez si une mise à jour est disponible pour rester à jour."),
                   parent)
    , m_permissionCheckDelayMs(permissionCheckDelayMs)
    , m_channel(QString::fromLatin1(AutoUpdaterService::kStable))
{
    setObjectName(QStringLiteral("CheckUpdatesCard"));

    // Built first so that the panel stands above the channel box in the card.
    m_warningPanel = buildWarningPanel();
    contentLayout()->addWidget(m_warningPanel);

    auto* channelLabel = new QLabel(QStringLiteral("Canal de mise à jour"), this);
    QFont labelFont = channelLabel->font();
    labelFont.setPixelSize(12);
    channelLabel->setFont(labelFont);
    channelLabel->setStyleSheet(QStringLiteral("color: #44474E;"));
    m_channelBox = new ChannelComboBox(this);
    m_channelBox->setObjectName(QStringLiteral("UpdateChannelBox"));
    m_channelBox->setAccessibleName(QStringLiteral("Canal de mise à jour"));
    // The item's data carries the channel's identifier and its text is only for display; render()
    // and the handler below work with the data.
    m_channelBox->addItem(QStringLiteral("Stable"),
                          QString::fromLatin1(AutoUpdaterService::kStable));
    m_channelBox->addItem(QStringLiteral("Beta"), QString::fromLatin1(AutoUpdaterService::kBeta));
    m_channelBox->setMinimumHeight(40);
    // A plain list whose entries take the style sheet's height: the style's own pop-up drew a
    // list too short for both entries.
    m_channelBox->setItemDelegate(new QStyledItemDelegate(m_channelBox));
    auto* channelColumn = new QVBoxLayout();
    channelColumn->setSpacing(4);
    channelColumn->addWidget(channelLabel);
    channelColumn->addWidget(m_channelBox);
    contentLayout()->addLayout(channelColumn);
    // activated is sent for a choice by the user and not for setCurrentIndex(), so render() can
    // move the box without starting another change of channel.
    connect(m_channelBox, &QComboBox::activated, this, [this](int index) {
        const QString chosen = m_channelBox->itemData(index).toString();
        fireAndForget(changeChannel(chosen));
    });

    m_checkUpdatesButton = new QPushButton(QStringLiteral("Vérifier les mises à jour"), this);
    m_checkUpdatesButton->setObjectName(QStringLiteral("CheckForUpdatesButton"));
    m_checkUpdatesButton->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), 18, Qt::white));
    m_checkUpdatesButton->setProperty("primary", true);
    m_checkUpdatesButton->setMinimumHeight(40);
    contentLayout()->addWidget(m_checkUpdatesButton);
    connect(m_checkUpdatesButton, &QPushButton::clicked, this,
            []() { fireAndForget(sl().get<AutoUpdaterService>()->checkForUpdates()); });

    // Gives the box and the panel a defined state before the first answers arrive: the stable
    // channel and no warning.
    render();
    fireAndForget(loadChannel());
    fireAndForget(runPermissionCheck());
}

// Builds the panel once, with all its texts and buttons; afterwards only its visibility changes,
// in render().
QWidget* CheckUpdatesCard::buildWarningPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PermissionWarningPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would
    // put the border and background around every label inside.
    panel->setStyleSheet(QStringLiteral(
        "QFrame#PermissionWarningPanel { background: #FFF3E0; border: 1px solid #FFB74D; "
        "border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    auto* icon = new QLabel(panel);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("warning"), 22, QColor(0xE6, 0x51, 0x00)));
    icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    titleRow->addWidget(icon);
    titleRow->addWidget(makeLabel(QStringLiteral("Autorisation requise"), panel, 14, true,
                                  QStringLiteral("#E65100")),
                        1);
    layout->addLayout(titleRow);

    layout->addWidget(makeLabel(
        QStringLiteral("Pour installer les mises à jour, MacOS nécessite une permission spéciale."),
        panel, 13, false, QStringLiteral("#BF360C")));

    auto* box = new QFrame(panel);
    box->setObjectName(QStringLiteral("PermissionPathBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("QFrame#PermissionPathBox { background: white; border: 1px "
                                      "solid #FFE0B2; border-radius: 6px; }"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(10, 10, 10, 10);
    boxLayout->setSpacing(6);
    boxLayout->addWidget(makeLabel(QStringLiteral("CHEMIN D'ACTIVATION :"), box, 11, true,
                                   QStringLiteral("#E65100")));
    auto* path = makeLabel(
        QStringLiteral("Réglages Système > Confidentialité et sécurité > Gestion des applications"),
        box, 12, false, QStringLiteral("#1B1B1F"));
    // Starts from the label's own font, so the 12 px size set by makeLabel() is kept and only the
    // family changes.
    QFont mono = path->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    path->setFont(mono);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    boxLayout->addWidget(path);
    boxLayout->addWidget(
        makeLabel(QStringLiteral("Instructions :"), box, 11, true, QStringLiteral("#E65100")));
    boxLayout->addWidget(makeLabel(
        QStringLiteral("1. Cliquez sur le bouton \"+\" en bas de la liste.\n2. Sélectionnez "
                       "\"Orvanta\".\n3. Assurez-vous que l'interrupteur est activé."),
        box, 12, false, QStringLiteral("#1B1B1F")));
    layout->addWidget(box);

    auto* buttons = new QHBoxLayout();
    auto* openSettings = new QPushButton(QStringLiteral("Ouvrir les réglages"), panel);
    openSettings->setObjectName(QStringLiteral("OpenPermissionSettingsButton"));
    openSettings->setStyleSheet(QStringLiteral(
        "QPushButton { background: #EF6C00; color: white; border: 1px solid #EF6C00; "
        "border-radius: 14px; padding: 6px 18px; font-weight: 600; }"
        " QPushButton:hover { background: #E65100; border-color: #E65100; }"));
    // Opening the system settings starts no new check; the answer is asked for again with the
    // button beside this one.
    connect(openSettings, &QPushButton::clicked, this,
            []() { fireAndForget(MacOSPermissionService().openSettings()); });
    buttons->addWidget(openSettings);
    buttons->addStretch(1);
    auto* recheck = new QPushButton(QStringLiteral("Vérifier"), panel);
    recheck->setObjectName(QStringLiteral("RecheckPermissionButton"));
    recheck->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), 18, QColor(0xE6, 0x51, 0x00)));
    recheck->setFlat(true);
    recheck->setStyleSheet(QStringLiteral(
        "QPushButton { color: #E65100; border: 1px solid transparent; border-radius: 14px; "
        "padding: 8px 12px; background: transparent; font-weight: 600; }"
        " QPushButton:hover { background: #FFE0B2; }"));
    connect(recheck, &QPushButton::clicked, this, &CheckUpdatesCard::recheckPermission);
    buttons->addWidget(recheck);
    layout->addLayout(buttons);
    return panel;
}

// A running check hides the warning even if the last answer was a refusal, so the panel disappears
// on a recheck and returns only if the permission is still missing.
bool CheckUpdatesCard::warningPanelShown() const
{
    return !m_permissionGranted && m_runningChecks == 0;
}

// May be called while another check is running; the checks are counted, not merged.
void CheckUpdatesCard::recheckPermission()
{
    fireAndForget(runPermissionCheck());
}

// Replaces the default channel by the one the updater reports. If the updater throws, m_channel
// and the box stay as they were and the exception leaves the coroutine.
QCoro::Task<> CheckUpdatesCard::loadChannel()
{
    QPointer<CheckUpdatesCard> self(this);
    // Holding the shared pointer in the coroutine keeps the service alive across the wait.
    const std::shared_ptr<AutoUpdaterService> updater = sl().get<AutoUpdaterService>();
    const QString channel = co_await updater->getChannel();
    if (!self) {
        co_return;
    }
    m_channel = channel;
    render();
    Q_EMIT channelShown(m_channel);
}

// Waits for the delay, has the shared notifier check, then asks for the permission itself. Every
// run raises m_runningChecks at its start and lowers it once at its end, by success or by
// exception, unless the card is gone. With two overlapping runs the count goes 1, 2, 1, 0 and the
// panel can show only at 0.
QCoro::Task<> CheckUpdatesCard::runPermissionCheck()
{
    QPointer<CheckUpdatesCard> self(this);
    ++m_runningChecks;
    render();
    bool granted = true;
    try {
        // The timer lives in the coroutine's frame, so it lasts through the wait without belonging
        // to the card.
        QTimer delay;
        delay.setSingleShot(true);
        delay.start(m_permissionCheckDelayMs);
        co_await delay;
        if (!self) {
            co_return;
        }
        // The home frame's badge follows the same answer.
        const std::shared_ptr<RequiredActionsNotifier> requiredActions = requiredActionsProvider();
        co_await requiredActions->checkPermissions();
        MacOSPermissionService permissionService;
        granted = co_await permissionService.checkAppManagementPermission();
    } catch (...) {
        // Without this step a failed check would leave the count above zero and the warning hidden
        // for good. m_permissionGranted keeps the previous answer.
        if (self) {
            --m_runningChecks;
            render();
        }
        throw;
    }
    if (!self) {
        co_return;
    }
    // The answer is stored before the count drops, so render() never decides on an outdated one.
    // Of overlapping checks, the one that ends last has the final word.
    m_permissionGranted = granted;
    --m_runningChecks;
    render();
    Q_EMIT permissionCheckFinished();
}

// Stores the choice and then refreshes the feed address. m_channel changes only after both steps
// succeed, so until then it still names the previous channel, although the box already shows the
// new one.
QCoro::Task<> CheckUpdatesCard::changeChannel(QString channel)
{
    QPointer<CheckUpdatesCard> self(this);
    const std::shared_ptr<AutoUpdaterService> updater = sl().get<AutoUpdaterService>();
    try {
        QCoro::Task<> store = updater->setChannel(channel);
        co_await store;
        // Comes after the channel has been stored, and is skipped if storing it throws.
        co_await updater->updateFeedUrl();
    } catch (...) {
        // The box goes back to the channel in force; the failure itself is not the card's.
        if (self) {
            render();
        }
        // Passed on to whoever runs the coroutine, after the box has been put right.
        throw;
    }
    if (!self) {
        co_return;
    }
    m_channel = channel;
    render();
    Q_EMIT channelShown(m_channel);
}

void CheckUpdatesCard::render()
{
    m_warningPanel->setVisible(warningPanelShown());
    // Looks the channel up by its data: "beta" stored as the second item gives index 1. An
    // identifier that is not in the list gives -1, which leaves the box without a selection.
    const int index = m_channelBox->findData(m_channel);
    m_channelBox->setCurrentIndex(index);
    // Showing or hiding the panel changes the height the card needs, so the surrounding layout has
    // to ask again.
    updateGeometry();
}

} // namespace orvanta
