/*
 * Shows a password form until the verifier accepts what was typed, then one switch per entry of a
 * static table of user settings. submit() turns away requests that cannot lead anywhere, and
 * checkPassword() awaits the verdict of a background thread, changes the flags and calls render(),
 * which derives every visible and enabled state from them. A toggled switch writes to the settings
 * notifier, and settings come back through the subscription to showSettings(). The widgets have to
 * exist before the subscription and the first render().
 */
#include "src/features/settings/presentation/widgets/admin_settings_card.h"

#include "platform/async/fire_and_forget.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/settings/presentation/widgets/toggle_switch.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <functional>

namespace orvanta {

namespace {
// One switch: its label, how its value is read from the settings and how a new value is stored.
// The constructor and showSettings() both walk these rows, so adding a switch takes only a new
// row.
struct SwitchRow {
    const char16_t* text;
    std::function<bool(const UserSettingsEntity&)> read;
    std::function<QCoro::Task<>(UserSettingsNotifier&, bool)> write;
};

// The verification runs on a thread of its own. On the shared pool it queued behind whatever
// held the pool's threads (a window capture waiting for its target, picture decodes), and "OK"
// stayed without an answer for as long as they did.
QThreadPool& verificationPool()
{
    // Created at first use and never deleted, so no destructor waits at exit for a running
    // verification, as that of QThreadPool would.
    static QThreadPool* pool = []() {
        auto* created = new QThreadPool();
        // With a single thread, verifications started from several cards run one after another.
        created->setMaxThreadCount(1);
        return created;
    }();
    return *pool;
}

// A row's position is also the position of its argument in update(): row 0 passes its value first,
// row 3 passes three nullopt and then its value. Reordering the rows is harmless, reordering the
// parameters of update() is not.
const QList<SwitchRow>& switchRows()
{
    static const QList<SwitchRow> rows = {
        {u"Afficher les détails des erreurs HTTP",
         [](const UserSettingsEntity& s) { return s.showHttpErrorDetails; },
         [](UserSettingsNotifier& n, bool v) {
             return n.update(v);
         }},
        {u"Afficher le menu Tests", [](const UserSettingsEntity& s) { return s.showTestsMenu; },
         [](UserSettingsNotifier& n, bool v) {
             return n.update(std::nullopt, v);
         }},
        {u"Afficher des informations additionnelles",
         [](const UserSettingsEntity& s) { return s.showAdditionalInfos; },
         [](UserSettingsNotifier& n, bool v) {
             return n.update(std::nullopt, std::nullopt, v);
         }},
        {u"Afficher l'import legacy",
         [](const UserSettingsEntity& s) { return s.showLegacyImport; },
         [](UserSettingsNotifier& n, bool v) {
             return n.update(std::nullopt, std::nullopt, std::nullopt, v);
         }},
    };
    return rows;
}
} // namespace

AdminSettingsCard::AdminSettingsCard(QWidget* parent)
    : AdminSettingsCard(AdminPasswordVerifier::fromConfig(), parent)
{}

// The base class receives kLockedDescription, which is static and therefore usable before the
// members of the card exist.
AdminSettingsCard::AdminSettingsCard(AdminPasswordVerifier verifier, QWidget* parent)
    : SettingsCard(QStringLiteral("admin_panel_settings"), QStringLiteral("Admin"),
                   kLockedDescription, parent)
    , m_verifier(std::move(verifier))
{
    setObjectName(QStringLiteral("AdminSettingsCard"));

    m_lockedView = new QWidget(this);
    auto* locked = new QVBoxLayout(m_lockedView);
    locked->setContentsMargins(0, 0, 0, 0);
    locked->setSpacing(6);
    auto* fieldLabel = new QLabel(QStringLiteral("Admin password"), m_lockedView);
    QFont labelFont = fieldLabel->font();
    labelFont.setPixelSize(12);
    fieldLabel->setFont(labelFont);
    fieldLabel->setStyleSheet(QStringLiteral("color: #44474E;"));
    m_passwordField = new QLineEdit(m_lockedView);
    m_passwordField->setObjectName(QStringLiteral("AdminPasswordField"));
    m_passwordField->setAccessibleName(QStringLiteral("Admin password"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    // The dots are "•" whatever the style.
    m_passwordField->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    fieldLabel->setBuddy(m_passwordField);
    m_wrongPasswordLabel = new QLabel(kWrongPassword, m_lockedView);
    m_wrongPasswordLabel->setObjectName(QStringLiteral("WrongPasswordLabel"));
    m_wrongPasswordLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(AppThemeData::error().name()));
    m_notConfiguredLabel = new QLabel(kNoPasswordConfigured, m_lockedView);
    m_notConfiguredLabel->setObjectName(QStringLiteral("NoAdminPasswordLabel"));
    m_notConfiguredLabel->setWordWrap(true);
    m_notConfiguredLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(AppThemeData::error().name()));
    m_okButton = new QPushButton(QStringLiteral("OK"), m_lockedView);
    m_okButton->setObjectName(QStringLiteral("AdminOkButton"));
    m_okButton->setProperty("primary", true);
    m_okButton->setMinimumHeight(40);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addWidget(m_okButton);
    buttonRow->addStretch(1);
    locked->addWidget(fieldLabel);
    locked->addWidget(m_passwordField);
    locked->addWidget(m_wrongPasswordLabel);
    locked->addWidget(m_notConfiguredLabel);
    locked->addSpacing(6);
    locked->addLayout(buttonRow);
    contentLayout()->addWidget(m_lockedView);

    m_unlockedView = new QWidget(this);
    auto* unlocked = new QVBoxLayout(m_unlockedView);
    unlocked->setContentsMargins(0, 0, 0, 0);
    unlocked->setSpacing(4);
    // The lines are appended in table order; showSettings() relies on it to pair line i with row
    // i.
    for (const SwitchRow& row : switchRows()) {
        auto* line = new SwitchLine(QString::fromUtf16(row.text), m_unlockedView);
        unlocked->addWidget(line);
        m_switchLines.append(line);
        const auto write = row.write;
        connect(line, &SwitchLine::toggled, this, [write](bool checked) {
            fireAndForget(write(*userSettingsNotifierProvider(), checked));
        });
    }
    contentLayout()->addWidget(m_unlockedView);

    // Typing clears the verdict; Enter in the field submits as "OK" does.
    connect(m_passwordField, &QLineEdit::textEdited, this, [this]() {
        // textEdited comes from the user's typing and not from clear(), so emptying the field
        // after an accepted password does not pass here.
        if (m_wrongPassword) {
            m_wrongPassword = false;
            render();
        }
    });
    connect(m_okButton, &QPushButton::clicked, this, &AdminSettingsCard::submit);
    connect(m_passwordField, &QLineEdit::returnPressed, this, &AdminSettingsCard::submit);

    // Subscribed once the switch lines are built, because the callback writes to them.
    m_settingsSubscription = StateSubscription(
        userSettingsNotifierProvider(),
        [this](const UserSettingsEntity& settings) { showSettings(settings); }, true);
    render();
}

// Enter in the field does not go through the button, so its disabled state is no protection: a
// check under way, an unlocked card and a missing password are turned away here as well.
void AdminSettingsCard::submit()
{
    if (m_checking || m_unlocked || !m_verifier.isConfigured()) {
        return;
    }
    fireAndForget(checkPassword(m_passwordField->text()));
}

// Runs one verification from start to verdict. The text is taken by value because the coroutine
// still needs it after the caller has returned.
QCoro::Task<> AdminSettingsCard::checkPassword(QString typed)
{
    QPointer<AdminSettingsCard> self(this);
    m_checking = true;
    render();
    // The key derivation takes a noticeable moment: it runs on a worker.
    const AdminPasswordVerifier verifier = m_verifier;
    bool accepted = false;
    try {
        // The worker gets copies of the verifier and the text and touches nothing of the card,
        // which may be destroyed while the derivation runs. The event loop keeps turning during
        // the wait.
        QFuture<bool> verdict = QtConcurrent::run(
            &verificationPool(), [verifier, typed]() { return verifier.verify(typed); });
        accepted = co_await verdict;
    } catch (...) {
        // A verification that failed refuses, and the button answers again.
        accepted = false;
    }
    // The card can be gone after the wait; the members may be used only past this test, and no
    // signal is sent for a destroyed card.
    if (!self) {
        co_return;
    }
    m_checking = false;
    if (accepted) {
        m_unlocked = true;
        m_wrongPassword = false;
        // The accepted password does not stay behind in the hidden field. After a refusal the text
        // is kept, so it can be corrected.
        m_passwordField->clear();
    } else {
        m_wrongPassword = true;
    }
    render();
    // Emitted after render(), so a listener already finds the flags and widgets in their final
    // state.
    Q_EMIT passwordChecked(accepted);
}

void AdminSettingsCard::showSettings(const UserSettingsEntity& settings)
{
    const auto& rows = switchRows();
    for (int i = 0; i < rows.size() && i < m_switchLines.size(); ++i) {
        // A toggled signal at this point would send the value just received back to the notifier,
        // hence the silent setter.
        m_switchLines[i]->setCheckedSilently(rows[i].read(settings));
    }
}

// Brings all widgets in line with the flags and can be called at any time after construction;
// every change of a flag is followed by it.
void AdminSettingsCard::render()
{
    const bool configured = m_verifier.isConfigured();
    setDescription(m_unlocked ? kUnlockedDescription : kLockedDescription);
    m_lockedView->setVisible(!m_unlocked);
    m_unlockedView->setVisible(m_unlocked);
    m_wrongPasswordLabel->setVisible(m_wrongPassword);
    m_notConfiguredLabel->setVisible(!configured);
    m_passwordField->setEnabled(configured);
    m_passwordField->setProperty("error", m_wrongPassword);
    // A style sheet rule that depends on a dynamic property is not evaluated again when the
    // property changes; unpolishing and polishing makes the new "error" value take effect.
    m_passwordField->style()->unpolish(m_passwordField);
    m_passwordField->style()->polish(m_passwordField);
    // With a configured password the button is off only between submission and verdict; without
    // one it stays off.
    m_okButton->setEnabled(configured && !m_checking);
    updateGeometry();
}

} // namespace orvanta
