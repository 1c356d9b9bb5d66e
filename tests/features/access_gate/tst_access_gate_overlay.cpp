/*
 * Tests the access gate overlay in a shown window: a test sets an outcome on the notifier, the
 * overlay puts up the matching page, and the checks look at cover, focus, clicks and the stored
 * end of a put-off. Each test starts with its own clock, an emptied preferences file, newly
 * registered services and then a new window, in that order. Time passes for the overlay through
 * the virtual clock that the test advances, and links go to a recording function instead of the
 * system. Appearing is checked at once, while removal and stored values are often awaited, because
 * they may finish later.
 */
#include "access_gate_widget_support.h"

#include "platform/async/wait_for.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preference_store.h"
#include "platform/time/clock.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_snack_bar.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/app_support_more_menu_button.h"
#include "src/features/access_gate/application/access_gate_notifier.h"
#include "src/features/access_gate/data/storage/access_gate_warning_snooze_store.h"
#include "src/features/access_gate/presentation/access_gate_overlay.h"
#include "src/features/access_gate/presentation/pages/access_gate_block_page.h"
#include "src/features/access_gate/presentation/pages/access_gate_page_frame.h"
#include "src/features/access_gate/presentation/pages/access_gate_update_required_page.h"
#include "src/features/access_gate/presentation/pages/access_gate_warning_page.h"
#include "src/features/access_gate/presentation/widgets/access_gate_link_opener.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <limits>
#include <memory>

using namespace orvanta;
using namespace orvanta::testing;

// Lets the enum travel in a QVariant, as the test data columns need. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(orvanta::AccessGateSeverity)

namespace {

constexpr qint64 kHourMs = 3'600'000;
// Used to read the preferences directly, so it must equal the key under which the snooze store
// writes.
const QString kSnoozeKey = QStringLiteral("access_gate_warning_snooze_until_ms");

// The root view's layers as the application stacks them: the navigator with a page, the
// access gate overlay above it, the toast host on top.
class RootView : public QWidget {
public:
    RootView(std::shared_ptr<Clock> clock)
    {
        // No layer exists yet, but the widget is still hidden: Qt holds the resize event back
        // until show(), when the pointers used by layoutLayers are set.
        resize(1100, 720);
        setAutoFillBackground(true);
        navigator = new Navigator(this);
        home = new HomeLikePage(navigator);
        (void)navigator->push(home);
        // The overlay measures a put-off with the test's clock, so hours can pass without waiting.
        overlay = new AccessGateOverlay(this, std::move(clock));
        toasts = new ToastHost(this);
        layoutLayers();
    }

    void layoutLayers()
    {
        // The order of this list is the stacking order. Each raise() puts a layer above those
        // before it, so the toasts end on top and stay readable over a covering page.
        for (QWidget* layer : {static_cast<QWidget*>(navigator), static_cast<QWidget*>(overlay),
                               static_cast<QWidget*>(toasts)}) {
            layer->setGeometry(rect());
            layer->raise();
        }
    }

    // The widget that a click in the middle of the window reaches.
    QWidget* widgetAtCentre() const { return childAt(rect().center()); }

    Navigator* navigator = nullptr;
    HomeLikePage* home = nullptr;
    AccessGateOverlay* overlay = nullptr;
    ToastHost* toasts = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The layers are in no layout, so they would keep their old size without this call; the
        // narrow screenshots depend on it.
        layoutLayers();
    }
};

// Makes an outcome with texts that fit the severity; for none the texts stay empty. The link and
// the hours pass through unchanged, even blank, zero or negative, so that the code under test has
// to deal with them.
AccessGateOutcome outcomeOf(AccessGateSeverity severity, std::optional<QString> link = {},
                            int snoozeHours = 24)
{
    AccessGateOutcome outcome;
    outcome.severity = severity;
    switch (severity) {
    case AccessGateSeverity::warn:
        outcome.title = QStringLiteral("Nouvelle version disponible");
        outcome.message = QStringLiteral("La version 2.0 d’Orvanta apporte des corrections "
                                         "importantes.\nPensez à mettre à jour ce poste.");
        break;
    case AccessGateSeverity::updateRequired:
        outcome.title = QStringLiteral("Mise à jour obligatoire");
        outcome.message = QStringLiteral("Cette version n’est plus prise en charge par le serveur "
                                         "du cabinet. Installez la dernière version.");
        break;
    case AccessGateSeverity::block:
        outcome.title = QStringLiteral("Accès suspendu");
        outcome.message =
            QStringLiteral("L’utilisation d’Orvanta est suspendue sur ce poste. Contactez le "
                           "support.");
        break;
    case AccessGateSeverity::none:
        break;
    }
    outcome.actionUrl = std::move(link);
    outcome.snoozeHours = snoozeHours;
    return outcome;
}

bool isInside(const QWidget* ancestor, const QWidget* widget)
{
    // A null on either side gives false, so a missing page or a window without focus fails the
    // check instead of crashing. The comparison is needed because isAncestorOf does not count the
    // widget itself.
    return widget && ancestor && (widget == ancestor || ancestor->isAncestorOf(widget));
}

QStringList visibleButtonTexts(AccessGatePage* page)
{
    QStringList texts;
    // The search goes through nested widgets too. Texts come in the order of the child list, not
    // by position on screen, and the expected lists are compared in that order.
    for (QPushButton* button : page->frame()->buttonArea()->findChildren<QPushButton*>()) {
        if (button->isVisible()) {
            texts.append(button->text());
        }
    }
    return texts;
}

} // namespace

// Holds what one test shares with the overlay. The window can be thrown away and built again
// within a test, while the clock and the preferences file stay, which is how a restart is played.
class TestAccessGateOverlay : public QObject {
    Q_OBJECT

private:
    // One folder for the whole run; init() removes the preferences file in it before each test.
    QTemporaryDir m_dir;
    std::shared_ptr<VirtualClock> m_clock;
    std::shared_ptr<PreferenceStore> m_preferences;
    std::unique_ptr<RootView> m_root;
    // Filled by the opener set in initTestCase, one entry per address that would have gone to the
    // system.
    QList<QUrl> m_opened;
    // What the opener answers next; false plays a system that cannot open the link.
    bool m_openSucceeds = true;

    QString preferencesPath() const { return m_dir.filePath(QStringLiteral("preferences.ini")); }
    // Looked up at each use, because registerFeature() empties the locator and a kept pointer
    // would then be the old notifier.
    std::shared_ptr<AccessGateNotifier> notifier() const { return sl().get<AccessGateNotifier>(); }
    // Null while the outcome is none. The overlay belongs to the window, so a page pointer must
    // not be used after m_root is reset.
    AccessGatePage* page() const { return m_root->overlay->page(); }

    void registerFeature()
    {
        // Emptying the locator first lets a test call this again in mid-run. The preference store
        // is registered before the feature is set up, and waitFor runs that setup to its end so
        // the services are ready on return.
        sl().reset();
        m_preferences = PreferenceStore::open(preferencesPath());
        sl().registerSingleton<PreferenceStore>(m_preferences);
        orvanta::waitFor(initFeatureAccessGate());
    }

    void showRoot()
    {
        m_root = std::make_unique<RootView>(m_clock);
        m_root->show();
        // Visibility and focus can be checked only once the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_root.get()));
    }

    // The overlay covers the window with the page, and the pages beneath take no input.
    void verifyCovered()
    {
        // First, because the checks after it use the page. A failed QVERIFY leaves just this
        // helper; the calling test runs on, though it is already marked as failed.
        QVERIFY(page());
        QVERIFY(page()->isVisible());
        QVERIFY(m_root->overlay->isCovering());
        QVERIFY(!m_root->overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Covering alone would stop the mouse but not the keyboard; disabling the navigator keeps
        // focus and keys away from the pages beneath.
        QVERIFY(!m_root->navigator->isEnabled());
        QVERIFY(isInside(page(), m_root->widgetAtCentre()));
        QVERIFY(isInside(page(), QApplication::focusWidget()));
    }

    void verifyUncovered()
    {
        // Does not ask for the page to be gone: after a put-off it still exists, merely without
        // covering.
        QVERIFY(!m_root->overlay->isCovering());
        QVERIFY(m_root->overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(m_root->navigator->isEnabled());
        // childAt passes over widgets that are transparent for mouse events, so the home page is
        // found through the overlay and the toast host, although both lie above it.
        QVERIFY(isInside(m_root->home, m_root->widgetAtCentre()));
    }

    std::optional<qint64> storedSnoozeMs() const
    {
        // Opens the preferences again by path instead of asking m_preferences, so the test sees
        // what a new start would find. An empty result means that no end is stored.
        return PreferenceStore::open(preferencesPath())->getInt(kSnoozeKey);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase skips all the tests, so none runs without a usable folder.
        QVERIFY(m_dir.isValid());
        AppThemeData::apply(qApp);
        // Set once for the whole run. It captures the test object, which outlives every test, and
        // reads m_openSucceeds at the moment of the click.
        AccessGateLinkOpener::setUrlOpener([this](const QUrl& url) {
            m_opened.append(url);
            return m_openSucceeds;
        });
    }

    void init()
    {
        // Must come before the store opens the file: an end left by an earlier test would keep the
        // next warning from covering the window.
        QFile::remove(preferencesPath());
        m_clock = std::make_shared<VirtualClock>();
        m_opened.clear();
        m_openSucceeds = true;
        registerFeature();
        showRoot();
    }

    void cleanup()
    {
        // The window goes before the services, so the overlay is destroyed while they still exist.
        m_root.reset();
        sl().reset();
        m_preferences.reset();
    }

    void eachSeverityShowsItsPage_data()
    {
        QTest::addColumn<AccessGateSeverity>("severity");
        // A QVariant column keeps "no link" (invalid) apart from a link that is there but blank.
        QTest::addColumn<QVariant>("link");
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<QStringList>("buttons");

        const QString link = QStringLiteral("https://orvanta.example/maj");
        const QString open = QStringLiteral("Ouvrir le lien");
        const QString later = QStringLiteral("Plus tard");
        const QString download = QStringLiteral("Télécharger la mise à jour");
        QTest::newRow("warn with a link") << AccessGateSeverity::warn << QVariant(link)
                                          << "AccessGateWarningPage" << QStringList{open, later};
        QTest::newRow("warn without link") << AccessGateSeverity::warn << QVariant()
                                           << "AccessGateWarningPage" << QStringList{later};
        QTest::newRow("warn with a link of blanks")
            << AccessGateSeverity::warn << QVariant(QStringLiteral("   "))
            << "AccessGateWarningPage" << QStringList{later};
        QTest::newRow("update required with a link")
            << AccessGateSeverity::updateRequired << QVariant(link)
            << "AccessGateUpdateRequiredPage" << QStringList{download};
        // The download button shows even without a link; theLinkButtons checks the message it then
        // gives. A warning or a block hides its link button instead.
        QTest::newRow("update required without link")
            << AccessGateSeverity::updateRequired << QVariant() << "AccessGateUpdateRequiredPage"
            << QStringList{download};
        QTest::newRow("block with a link") << AccessGateSeverity::block << QVariant(link)
                                           << "AccessGateBlockPage" << QStringList{open};
        // With no link button left, verifyCovered still wants the focus inside the page, so it
        // cannot stay in the window beneath.
        QTest::newRow("block without link")
            << AccessGateSeverity::block << QVariant() << "AccessGateBlockPage" << QStringList{};
        QTest::newRow("block with a link of blanks")
            << AccessGateSeverity::block << QVariant(QStringLiteral(" \t "))
            << "AccessGateBlockPage" << QStringList{};
    }

    void eachSeverityShowsItsPage()
    {
        QFETCH(AccessGateSeverity, severity);
        QFETCH(QVariant, link);
        QFETCH(QString, pageName);
        QFETCH(QStringList, buttons);

        // Proves that the window starts open, so the cover seen below comes from the outcome.
        verifyUncovered();
        QVERIFY(!page());
        const AccessGateOutcome outcome = outcomeOf(
            severity, link.isValid() ? std::optional<QString>(link.toString()) : std::nullopt);
        // The page is read right after this call without waiting, so it must be up when setOutcome
        // returns. A change that shows it later would break these checks.
        notifier()->setOutcome(outcome);

        QCOMPARE(page()->objectName(), pageName);
        verifyCovered();
        QCOMPARE(page()->frame()->titleLabel()->text(), outcome.title);
        QCOMPARE(page()->frame()->messageLabel()->text(), outcome.message);
        QCOMPARE(visibleButtonTexts(page()), buttons);
        QVERIFY(page()->frame()->supportMenuButton()->isVisible());
        QCOMPARE(page()->frame()->supportMenuButton()->button()->toolTip(), QStringLiteral("Menu"));
        QCOMPARE(page()->geometry(), m_root->rect());

        // Back to none: the page goes and the application takes input again.
        notifier()->setOutcome(AccessGateOutcome::initial());
        // Removal may need some turns of the event loop, so this one is retried.
        QTRY_VERIFY(!page());
        verifyUncovered();
    }

    void theLinkButtons_data()
    {
        QTest::addColumn<AccessGateSeverity>("severity");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("openSucceeds");
        QTest::addColumn<QString>("opened");   // empty: nothing asked of the system
        QTest::addColumn<QString>("snackBar"); // empty: none

        // Taken from the page class, so the expected message follows a change of its text.
        const QString noLink = AccessGateUpdateRequiredPage::kNoLinkMessage;
        QTest::newRow("block, https") << AccessGateSeverity::block << "https://x.example/a?b=1"
                                      << true << "https://x.example/a?b=1" << QString();
        // Blanks around the link are removed before it is opened.
        QTest::newRow("block, blanks around the link")
            << AccessGateSeverity::block << "  http://x.example/a  " << true << "http://x.example/a"
            << QString();
        // The scheme is accepted in any case; QUrl turns it to lower case, hence "https" in the
        // expected address.
        QTest::newRow("block, upper-case scheme")
            << AccessGateSeverity::block << "HTTPS://x.example" << true << "https://x.example"
            << QString();
        // Here, as in the other rows with a scheme that is not http or https, the click opens
        // nothing and shows no message either.
        QTest::newRow("block, FTP does nothing")
            << AccessGateSeverity::block << "ftp://x.example/f" << true << QString() << QString();
        QTest::newRow("block, a file address does nothing")
            << AccessGateSeverity::block << "file:///etc/passwd" << true << QString() << QString();
        QTest::newRow("block, not an address")
            << AccessGateSeverity::block << "pas une adresse" << true << QString() << QString();
        // The block page quotes the link as it was given, so the leading blank makes two spaces
        // after the colon. The warning page quotes it trimmed, with one space, as its row below
        // shows.
        QTest::newRow("block, the system cannot open it")
            << AccessGateSeverity::block << " https://x.example " << false << "https://x.example"
            << QStringLiteral("Impossible d’ouvrir le lien :  https://x.example ");
        QTest::newRow("update, https")
            << AccessGateSeverity::updateRequired << "https://x.example/setup.deb" << true
            << "https://x.example/setup.deb" << QString();
        // The null QString becomes an outcome without a link, while the next row sends three
        // blanks. Both must give the same message.
        QTest::newRow("update, no link")
            << AccessGateSeverity::updateRequired << QString() << true << QString() << noLink;
        QTest::newRow("update, link of blanks")
            << AccessGateSeverity::updateRequired << "   " << true << QString() << noLink;
        QTest::newRow("update, javascript does nothing")
            << AccessGateSeverity::updateRequired << "javascript:alert(1)" << true << QString()
            << QString();
        QTest::newRow("warn, https") << AccessGateSeverity::warn << " https://x.example/notes "
                                     << true << "https://x.example/notes" << QString();
        QTest::newRow("warn, the system cannot open it")
            << AccessGateSeverity::warn << " https://x.example/notes " << false
            << "https://x.example/notes"
            << QStringLiteral("Impossible d’ouvrir le lien : https://x.example/notes");
        QTest::newRow("warn, mailto does nothing")
            << AccessGateSeverity::warn << "mailto:a@b.example" << true << QString() << QString();
    }

    void theLinkButtons()
    {
        QFETCH(AccessGateSeverity, severity);
        QFETCH(QString, link);
        QFETCH(bool, openSucceeds);
        QFETCH(QString, opened);
        QFETCH(QString, snackBar);
        // Set before the click, because the opener answers with it during the click.
        m_openSucceeds = openSucceeds;

        notifier()->setOutcome(
            outcomeOf(severity, link.isNull() ? std::nullopt : std::optional<QString>(link)));
        QPushButton* button = nullptr;
        // Each page has its own accessor for the button, so the page's type decides. If no type
        // fits, the button stays null and the check below fails.
        if (auto* block = qobject_cast<AccessGateBlockPage*>(page())) {
            button = block->openLinkButton();
        } else if (auto* update = qobject_cast<AccessGateUpdateRequiredPage*>(page())) {
            button = update->downloadButton();
        } else if (auto* warning = qobject_cast<AccessGateWarningPage*>(page())) {
            button = warning->openLinkButton();
        }
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);

        // Compares the whole list, so a second opening from one click would fail too.
        QCOMPARE(m_opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
        // Read without waiting: the message must be up when the click returns.
        ToastSnackBar* note = m_root->toasts->snackBar();
        if (snackBar.isEmpty()) {
            QVERIFY(!note);
        } else {
            QVERIFY(note);
            QCOMPARE(note->text(), snackBar);
            QCOMPARE(note->durationMs(), 4000);
        }
        // Whatever happened, the page stays.
        verifyCovered();
    }

    void theBackActionDoesNothing_data()
    {
        QTest::addColumn<AccessGateSeverity>("severity");
        QTest::newRow("warn") << AccessGateSeverity::warn;
        QTest::newRow("update required") << AccessGateSeverity::updateRequired;
        QTest::newRow("block") << AccessGateSeverity::block;
    }

    void theBackActionDoesNothing()
    {
        QFETCH(AccessGateSeverity, severity);
        // The focus starts in a field beneath, so the page has to take it away for verifyCovered
        // to pass.
        m_root->home->search->setFocus();
        notifier()->setOutcome(outcomeOf(severity, QStringLiteral("https://x.example")));
        // Kept to notice a page that was closed and replaced by an equal one.
        AccessGatePage* shown = page();
        verifyCovered();

        // Three usual ways to go back. The focus widget is asked for again each time, since a key
        // may move the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Back);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(page(), shown);
        // A depth of 1 means that the home page is still the one page in the navigator.
        QCOMPARE(m_root->navigator->depth(), 1);
        verifyCovered();

        // Tab and Shift+Tab go round the page's own buttons, never to the pages beneath.
        for (int i = 0; i < 8; ++i) {
            // Eight steps are more than a warning's two link and later buttons plus its menu
            // button, so the focus has to wrap round at least once.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(isInside(page(), QApplication::focusWidget()));
        }
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QVERIFY(isInside(page(), QApplication::focusWidget()));
        }
        // Typing reaches nothing beneath.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("dupont"));
        QCOMPARE(m_root->home->search->text(), QString());
        QSignalSpy clicks(m_root->home->newPatient, &QPushButton::clicked);
        QTest::mouseClick(m_root.get(), Qt::LeftButton, {},
                          m_root->home->newPatient->mapTo(
                              m_root.get(), m_root->home->newPatient->rect().center()));
        QCOMPARE(clicks.count(), 0);
    }

    void plusTardPutsTheWarningOff_data()
    {
        QTest::addColumn<int>("snoozeHours");
        QTest::addColumn<qint64>("expectedDelayMs"); // -1: held at the end of the year 9999
        QTest::newRow("24 h") << 24 << 24 * kHourMs;
        QTest::newRow("2 h") << 2 << 2 * kHourMs;
        // Zero and negative hours are raised to the shortest put-off, one hour, so the later
        // button always has an effect.
        QTest::newRow("0 h gives 1 h") << 0 << kHourMs;
        QTest::newRow("negative gives 1 h") << -5 << kHourMs;
        // 2,147,483,647 hours are about 7.7e15 ms, which overflows an int and lies far past the
        // year 9999, about 2.5e14 ms. The end is held at that limit.
        QTest::newRow("huge is held, not overflowed")
            << std::numeric_limits<int>::max() << qint64(-1);
    }

    void plusTardPutsTheWarningOff()
    {
        QFETCH(int, snoozeHours);
        QFETCH(qint64, expectedDelayMs);
        notifier()->setOutcome(outcomeOf(AccessGateSeverity::warn, {}, snoozeHours));
        verifyCovered();
        auto* warning = qobject_cast<AccessGateWarningPage*>(page());
        QVERIFY(warning);

        // The expected end is exact to the millisecond, which works because the virtual clock
        // stands still during the click.
        const qint64 nowMs = m_clock->nowMs();
        QTest::mouseClick(warning->laterButton(), Qt::LeftButton);
        // The window may open up only after the click has returned, so this is retried.
        QTRY_VERIFY(!m_root->overlay->isCovering());
        verifyUncovered();
        // The page stays (transparent); the pages beneath take clicks again.
        QCOMPARE(page(), warning);
        QSignalSpy clicks(m_root->home->newPatient, &QPushButton::clicked);
        QTest::mouseClick(m_root->home->newPatient, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);

        const qint64 expectedEndMs =
            expectedDelayMs < 0 ? qint64(253'402'300'799'999) : nowMs + expectedDelayMs;
        // Checked twice: as the raw number in the preferences, and as the date that the snooze
        // store makes of it.
        QCOMPARE(storedSnoozeMs(), std::optional<qint64>(expectedEndMs));
        QCOMPARE(sl().get<AccessGateWarningSnoozeStore>()->readSnoozeUntil(),
                 std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(expectedEndMs)));
        if (expectedDelayMs < 0) {
            return;
        }

        // No timer brings it back; it shows again when drawn after the end.
        m_clock->advanceMs(expectedDelayMs - 1);
        // For 2 h the clock now stands 7,199,999 ms after the click, one short of the end, so even
        // a redraw must leave the window open.
        m_root->overlay->refresh();
        QVERIFY(!m_root->overlay->isCovering());
        // Now the clock is exactly at the end. The window stays open until the refresh, and the
        // refresh then covers it, so the end itself no longer belongs to the put-off.
        m_clock->advanceMs(1);
        QVERIFY(!m_root->overlay->isCovering());
        m_root->overlay->refresh();
        verifyCovered();
    }

    void theWarningIsDrawnAgainOnReturnToTheForeground()
    {
        notifier()->setOutcome(outcomeOf(AccessGateSeverity::warn, {}, 1));
        auto* warning = qobject_cast<AccessGateWarningPage*>(page());
        QTest::mouseClick(warning->laterButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_root->overlay->isCovering());
        m_clock->advanceMs(kHourMs);
        // Emitted by hand to play the return to the foreground. There is no refresh() call here:
        // the overlay has to react to the signal itself.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        verifyCovered();
    }

    void thePutOffSurvivesARestart()
    {
        const AccessGateOutcome warning = outcomeOf(AccessGateSeverity::warn, {}, 8);
        notifier()->setOutcome(warning);
        QTest::mouseClick(qobject_cast<AccessGateWarningPage*>(page())->laterButton(),
                          Qt::LeftButton);
        QTRY_VERIFY(!m_root->overlay->isCovering());
        // Kept for comparison after the restart; it also shows that the end was stored before the
        // window goes.
        const std::optional<qint64> stored = storedSnoozeMs();
        QVERIFY(stored);

        // A new start: a new preference store on the same file, a new overlay; the next check
        // answers the same warning.
        m_root.reset();
        // Called after the window is gone, so no overlay is left holding services from before the
        // restart.
        registerFeature();
        QCOMPARE(m_preferences->getInt(kSnoozeKey), stored);
        // The clock is not replaced, so time runs on across the restart: 3 of the 8 hours are over
        // and the warning must stay off.
        m_clock->advanceMs(3 * kHourMs);
        showRoot();
        notifier()->setOutcome(warning);
        QVERIFY(page());
        // The page exists and reports itself loaded, yet leaves the window open because of the
        // stored end.
        QVERIFY(qobject_cast<AccessGateWarningPage*>(page())->isLoaded());
        verifyUncovered();

        // 3 h and 5 h make the full 8 h, so the end is reached exactly and the next refresh covers
        // the window.
        m_clock->advanceMs(5 * kHourMs);
        m_root->overlay->refresh();
        verifyCovered();
    }

    void anotherOutcomeThanWarnRemovesThePutOff()
    {
        const AccessGateOutcome warning = outcomeOf(AccessGateSeverity::warn);
        notifier()->setOutcome(warning);
        QTest::mouseClick(qobject_cast<AccessGateWarningPage*>(page())->laterButton(),
                          Qt::LeftButton);
        // Waits until the end is really stored; going on sooner could make the later checks pass
        // or fail by chance.
        QTRY_VERIFY(storedSnoozeMs());

        // A second, different warning keeps the put-off, and the page shows the new texts
        // once it is drawn.
        AccessGateOutcome other = warning;
        other.title = QStringLiteral("Nouvelle version 2.1");
        // The severity is still warn, so this change must not count as a new reason to show the
        // page.
        notifier()->setOutcome(other);
        QVERIFY(storedSnoozeMs());
        verifyUncovered();
        QCOMPARE(page()->frame()->titleLabel()->text(), other.title);

        // warn, none, warn: shown at once, the stored end was removed on the way.
        notifier()->setOutcome(AccessGateOutcome::initial());
        // Waits for the removal before the warning comes back, as it could otherwise still find
        // the old end.
        QTRY_VERIFY(!storedSnoozeMs());
        notifier()->setOutcome(warning);
        // The clock has not moved since the click, so the 24 h would still hold if the stored end
        // were there. Covering proves that it is gone.
        verifyCovered();
    }

    void aBlockOrUpdateRemovesThePutOffToo_data()
    {
        QTest::addColumn<AccessGateSeverity>("severity");
        QTest::newRow("block") << AccessGateSeverity::block;
        QTest::newRow("update required") << AccessGateSeverity::updateRequired;
    }

    void aBlockOrUpdateRemovesThePutOffToo()
    {
        QFETCH(AccessGateSeverity, severity);
        notifier()->setOutcome(outcomeOf(AccessGateSeverity::warn));
        QTest::mouseClick(qobject_cast<AccessGateWarningPage*>(page())->laterButton(),
                          Qt::LeftButton);
        QTRY_VERIFY(storedSnoozeMs());
        // Set while the put-off is still running: these severities must cover at once, and the
        // stored end may go a little later.
        notifier()->setOutcome(outcomeOf(severity));
        verifyCovered();
        QTRY_VERIFY(!storedSnoozeMs());
    }

    void aStoredPutOffStaysWhileTheOutcomeDoesNotChange()
    {
        // At start the outcome is none and nothing has been told yet: the stored end stays for
        // the warning that the first check may bring.
        orvanta::waitFor(sl().get<AccessGateWarningSnoozeStore>()->writeSnoozeUntil(
            QDateTime::fromMSecsSinceEpoch(m_clock->nowMs() + kHourMs)));
        // Only the window is built anew; the services and the stored end stay. The new overlay
        // meets the outcome none and must not take it for a change that clears the end.
        m_root.reset();
        showRoot();
        QVERIFY(storedSnoozeMs());
        // The first real outcome is a warning within the stored hour, so it must not cover the
        // window.
        notifier()->setOutcome(outcomeOf(AccessGateSeverity::warn));
        verifyUncovered();
    }

    void aSameSeverityPageShowsTheNewOutcome_data()
    {
        // The warning is left out here; anotherOutcomeThanWarnRemovesThePutOff checks its change
        // of text.
        QTest::addColumn<AccessGateSeverity>("severity");
        QTest::newRow("block") << AccessGateSeverity::block;
        QTest::newRow("update required") << AccessGateSeverity::updateRequired;
    }

    void aSameSeverityPageShowsTheNewOutcome()
    {
        QFETCH(AccessGateSeverity, severity);
        notifier()->setOutcome(outcomeOf(severity));
        AccessGatePage* shown = page();
        // The first outcome had no link and this one has, so the page must update its button along
        // with its texts.
        AccessGateOutcome other = outcomeOf(severity, QStringLiteral("https://x.example/new"));
        other.title = QStringLiteral("Titre modifié");
        other.message = QStringLiteral("Message modifié");
        notifier()->setOutcome(other);
        // The same page (with whatever was opened inside it), with the new texts and link.
        QCOMPARE(page(), shown);
        QCOMPARE(page()->frame()->titleLabel()->text(), other.title);
        QCOMPARE(page()->frame()->messageLabel()->text(), other.message);
        // Only the block page hides its button without a link, so only there does a visible button
        // prove that the new link arrived.
        if (severity == AccessGateSeverity::block) {
            QVERIFY(qobject_cast<AccessGateBlockPage*>(page())->openLinkButton()->isVisible());
        }
        verifyCovered();
    }

    void screenshots_data()
    {
        QTest::addColumn<AccessGateSeverity>("severity");
        QTest::addColumn<QString>("file");
        QTest::newRow("warning") << AccessGateSeverity::warn << "access_gate_warning.png";
        QTest::newRow("update required")
            << AccessGateSeverity::updateRequired << "access_gate_update_required.png";
        QTest::newRow("block") << AccessGateSeverity::block << "access_gate_block.png";
    }

    void screenshots()
    {
        QFETCH(AccessGateSeverity, severity);
        QFETCH(QString, file);
        // Taken before an outcome is set. Each row writes the same file name again with the same
        // uncovered home page.
        QVERIFY(saveShot(m_root.get(), QStringLiteral("access_gate_none_home.png")));
        notifier()->setOutcome(outcomeOf(severity, QStringLiteral("https://orvanta.example/maj")));
        QVERIFY(saveShot(m_root.get(), file));
        // The second picture shows the page in a small window; resizeEvent carries the new size to
        // the layers. The checks cover only the saving, as the pictures are for a person to judge.
        m_root->resize(420, 640);
        QVERIFY(saveShot(m_root.get(), QStringLiteral("narrow_") + file));
    }
};

// Widgets need a full QApplication, which this main creates.
QTEST_MAIN(TestAccessGateOverlay)
#include "tst_access_gate_overlay.moc"
