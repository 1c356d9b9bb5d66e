// The keyboard as a user's keyboard meets it: a real window under a window manager (openbox on
// a private X server), keys and clicks sent through the X server to the window the manager
// activated, the results read from the widgets. Typing right after the start, the keyboard back
// on the home page from a read folder of the mass import, the ring in the error details, and
// names with a double quote chosen among others in the picture file dialog.
#include "tests/features/patient/patient_test_support.h"

#include "platform/async/fire_and_forget.h"
#include "platform/image/network_image_cache.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/card_dialog.h"
#include "platform/widgets/focus_ring.h"
#include "platform/widgets/toast_widget.h"
#include "src/app/page_factories.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/required_actions_notifier.h"
#include "src/core/services/version_service.h"
#include "src/features/home/presentation/pages/home_page.h"
#include "src/features/home/presentation/widgets/home_app_bar.h"
#include "src/features/media/application/mobile_media_service.h"
#include "src/features/media/application/picture_file_dialog.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_page.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_root_page.h"
#include "src/features/media/mass_import/presentation/state/mass_import_data_controller.h"
#include "src/features/media/mass_import/presentation/widgets/mass_import_group_card.h"
#include "src/features/media/mass_import/presentation/widgets/mass_media_image_widget.h"
#include "src/features/media/mass_import/presentation/widgets/mass_media_widget.h"
#include "src/features/media/presentation/widgets/media_image_error_widget.h"
#include "src/features/patient/presentation/state/patient_list_filter_state.h"
#include "src/features/patient/presentation/widgets/patient_list_app_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_search_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_section_data.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state_layout.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"
#include "testing/screenshots.h"
#include "testing/widgets/x_server_input.h"
#include "tests/features/home/home_window.h"
#include "tests/features/media/mass_import/mass_import_service_fixture.h"

#include <QApplication>
#include <QCollator>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <memory>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

const QString kUser = QStringLiteral("dr.martin@example.com");
// Generous: the machine may be busy with other work.
constexpr int kWaitMs = 20000;
// A user typing at once, key after key.
constexpr int kKeyDelayMs = 90;

// Whether widget, as drawn now, holds pixels of colour (a ring or a border in it).
bool drawsColour(QWidget* widget, const QColor& colour)
{
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 12 &&
                std::abs(pixel.green() - colour.green()) < 12 &&
                std::abs(pixel.blue() - colour.blue()) < 12) {
                return true;
            }
        }
    }
    return false;
}

// Whether the control that has the keyboard shows it: ringed, or a field drawing its own border.
bool showsWhereTheKeyboardIs(const QWidget* focused)
{
    return focused && (focusRingOver(focused) || qobject_cast<const QLineEdit*>(focused));
}

} // namespace

class TestUserKeys : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;
    HomePage* m_home = nullptr;

    FakePracticeServer& server() { return m_fixture->server(); }

    QLineEdit* searchField() const
    {
        return m_home->patientList()->layoutView()->appBar()->searchBar()->field();
    }

    // Shows the home page in a window as it shows after sign-in, which the window manager
    // activates.
    bool showHome()
    {
        const HomeWindow shown = showHomeWindow(QRect(0, 0, 1280, 720));
        m_window = shown.window;
        m_navigator = shown.navigator;
        m_home = shown.home;
        return m_home && QTest::qWaitForWindowExposed(m_window, kWaitMs) &&
               XServerInput::activate(m_window, kWaitMs);
    }

    bool patientsShow() const
    {
        return !m_home->patientList()->layoutView()->grid()->visibleCards().isEmpty();
    }

    MassImportRootPage* massImportRoot() const
    {
        auto* root = qobject_cast<MassImportRootPage*>(m_navigator->currentPage());
        return root && !root->graphicsEffect() ? root : nullptr;
    }

    // The top-level file dialog shown over the window, once the window manager activated it.
    QFileDialog* activeFileDialog() const
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeWindow());
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    // From home, through the home bar's mass import and "Choisir un dossier", the folder's path
    // typed in the dialog and Enter, as a user does; answers the page once its groups show.
    MassImportPage* readFolderFromHome(const QString& folder)
    {
        if (!XServerInput::click(m_home->appBar()->massImportButton())) {
            return nullptr;
        }
        MassImportRootPage* root = nullptr;
        (void)QTest::qWaitFor([&]() { return (root = massImportRoot()) != nullptr; }, kWaitMs);
        if (!root || !XServerInput::click(root->chooseFolderButton())) {
            return nullptr;
        }
        QFileDialog* dialog = nullptr;
        (void)QTest::qWaitFor([&]() { return (dialog = activeFileDialog()) != nullptr; }, kWaitMs);
        auto* field =
            dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!field || !QTest::qWaitFor([&]() { return field->hasFocus(); }, kWaitMs)) {
            qWarning("the folder dialog's name field has no keyboard");
            return nullptr;
        }
        if (!XServerInput::type(folder, 20) || !XServerInput::key(QStringLiteral("Return"))) {
            return nullptr;
        }
        (void)QTest::qWaitFor(
            [&]() {
                MassImportPage* page = root->importPage();
                return page && page->dataController()->state().ready() &&
                       !page->cards().isEmpty() && root->window()->isActiveWindow();
            },
            kWaitMs);
        return root->importPage();
    }

    // Presses Tab through the X server times times; answers whether the keyboard showed where
    // it was, within area, after each press.
    bool tabsShowTheKeyboardIn(QWidget* area, int times)
    {
        for (int i = 0; i < times; ++i) {
            if (!XServerInput::key(QStringLiteral("Tab"))) {
                return false;
            }
            const bool shown = QTest::qWaitFor(
                [&]() {
                    QWidget* focused = QApplication::focusWidget();
                    return focused && area->isAncestorOf(focused) &&
                           showsWhereTheKeyboardIs(focused);
                },
                kWaitMs);
            if (!shown) {
                QWidget* focused = QApplication::focusWidget();
                qWarning("Tab %d: the keyboard is in %s (%s), shown nowhere", i + 1,
                         focused ? focused->metaObject()->className() : "nothing",
                         focused ? qPrintable(focused->objectName()) : "");
                return false;
            }
        }
        return true;
    }

    // Writes a small JPEG under name in folder.
    static bool writePicture(const QDir& folder, const QString& name)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(120, 160, 200));
        return image.save(folder.filePath(name), "JPEG");
    }

    // Clicks the named files in the open file dialog's list through the X server, the first
    // alone, the others with Ctrl held down, in folder.
    bool clickInFileDialog(QFileDialog* dialog, const QString& folder, const QStringList& names)
    {
        // The view the dialog shows: its list or its details.
        QAbstractItemView* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        if (!list || !list->isVisible()) {
            list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        }
        auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
        if (!model) {
            return false;
        }
        dialog->setDirectory(folder);
        const QDir shown(folder);
        // The dialog lists the folder in the background and sorts it after, by name as a
        // collator orders them: the rows are clicked once every name is listed in that order.
        QCollator collator;
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(), collator);
        const bool settled = QTest::qWaitFor(
            [&]() {
                int lastY = -1;
                for (const QString& name : sorted) {
                    const QModelIndex index = model->index(shown.filePath(name));
                    const QRect rect = index.isValid() ? list->visualRect(index) : QRect();
                    if (rect.isEmpty() || rect.y() <= lastY) {
                        return false;
                    }
                    lastY = rect.y();
                }
                return true;
            },
            kWaitMs);
        if (!settled) {
            qWarning("the folder is not listed");
            return false;
        }
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QModelIndex index = model->index(shown.filePath(names[i]));
            list->scrollTo(index);
            if (!XServerInput::click(list->viewport(), list->visualRect(index).center(), i > 0) ||
                !QTest::qWaitFor(
                    [&]() {
                        const QModelIndexList rows = list->selectionModel()->selectedRows();
                        return std::any_of(rows.cbegin(), rows.cend(), [&](const QModelIndex& row) {
                            return row.data().toString() == names[i];
                        });
                    },
                    kWaitMs)) {
                QStringList selected;
                for (const QModelIndex& row : list->selectionModel()->selectedRows()) {
                    selected << row.data().toString();
                }
                auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                qWarning("%s is not selected (selected: %s; field: %s)", qPrintable(names[i]),
                         qPrintable(selected.join(QLatin1Char('|'))),
                         field ? qPrintable(field->text()) : "");
                return false;
            }
        }
        return true;
    }

    // The dialog's accept button ("Ouvrir").
    static QAbstractButton* acceptButton(QFileDialog* dialog)
    {
        auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        for (QAbstractButton* button : box ? box->buttons() : QList<QAbstractButton*>{}) {
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                return button;
            }
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppThemeData::apply(qApp);
        QVERIFY(m_folder.isValid());
        ToastWidget::setAnimationsEnabled(false);
    }

    void init()
    {
        NetworkImageCacheOptions options;
        options.directory = m_folder.filePath(QStringLiteral("images"));
        NetworkImageCache::setInstance(std::make_shared<NetworkImageCache>(options));
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        sl().registerSingleton<VersionService>(
            std::make_shared<VersionService>(QStringLiteral("1.4.2+37"), QStringLiteral("stable")));
        orvanta::waitFor(initFeatureUserSettings());
        resetRequiredActionsProviderForTesting();
        m_fixture->signInAs(kUser);
        server().addPatient(kUser, QStringLiteral("Marc"), QStringLiteral("Giraud"),
                            QDateTime::currentDateTimeUtc().addSecs(-60), QStringLiteral("p-marc"));
        server().addPatient(kUser, QStringLiteral("Anne"), QStringLiteral("Dupont"),
                            QDateTime::currentDateTimeUtc().addSecs(-120),
                            QStringLiteral("p-anne"));
        m_fixture->scope().read(patientListFilterStateProvider())->setState(QString());
        // The mass import behind the home bar, its pictures grouped by time alone.
        installMassImportPage();
        registerScriptedMassImport();
    }

    void cleanup()
    {
        // A file dialog a failed row left open.
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(shown); dialog && dialog->isVisible()) {
                dialog->reject();
            }
        }
        MassImportRootPage::setFolderChooser({});
        HomeAppBar::setMassImportPageFactory({});
        delete m_window;
        m_window = nullptr;
        resetRequiredActionsProviderForTesting();
        m_fixture.reset();
        NetworkImageCache::setInstance({});
    }

    // Right after the start, typing at once goes to the patient search whole, first letters
    // included, whether the patient list comes soon or late.
    void typingRightAfterTheStartReachesTheSearchField_data()
    {
        QTest::addColumn<int>("listDelayMs");
        QTest::newRow("list soon") << 300;
        QTest::newRow("list late") << 1500;
    }

    void typingRightAfterTheStartReachesTheSearchField()
    {
        QFETCH(int, listDelayMs);
        constexpr int kStarts = 3;
        for (int start = 0; start < kStarts; ++start) {
            if (listDelayMs > 0) {
                PracticeRouteScript slow;
                slow.delayMs = listDelayMs;
                slow.times = 1;
                server().scriptRoute(FakePracticeServer::routeGetPatients(), slow);
            }
            QVERIFY(showHome());
            QVERIFY(XServerInput::type(QStringLiteral("mar"), kKeyDelayMs));
            QTRY_VERIFY_WITH_TIMEOUT(patientsShow(), kWaitMs);
            QLineEdit* search = searchField();
            QTRY_COMPARE_WITH_TIMEOUT(search->text(), QStringLiteral("mar"), kWaitMs);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(search));
            delete m_window;
            m_window = nullptr;
            m_fixture->scope().read(patientListFilterStateProvider())->setState(QString());
        }
    }

    // Back from a read folder of the mass import to home, with the back arrow or Escape, the
    // keyboard is where the user looks: typing searches, and Tab rings a control on the way; on
    // the groups page before, Tab rings too.
    void backFromAReadFolderTheKeyboardIsOnHome_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("back arrow") << QStringLiteral("back arrow");
        QTest::newRow("escape") << QStringLiteral("escape");
    }

    void backFromAReadFolderTheKeyboardIsOnHome()
    {
        QFETCH(QString, way);
        QDir folder(m_folder.path());
        QVERIFY(folder.mkpath(QStringLiteral("camera")) && folder.cd(QStringLiteral("camera")));
        const QDateTime taken(QDate(2026, 3, 2), QTime(9, 0));
        writeCameraPicture(folder, taken);
        writeCameraPicture(folder, taken.addSecs(60));
        QVERIFY(showHome());
        QTRY_VERIFY_WITH_TIMEOUT(patientsShow(), kWaitMs);
        QPointer<MassImportPage> page = readFolderFromHome(folder.path());
        QVERIFY(page);
        QPointer<MassImportRootPage> root = massImportRoot();
        QVERIFY(root);
        saveScreenshot(m_window, QStringLiteral("keys-groups-%1.png").arg(way));
        QVERIFY(tabsShowTheKeyboardIn(root, 2));
        saveScreenshot(m_window, QStringLiteral("keys-groups-tab-%1.png").arg(way));

        const auto back = [&]() {
            return way == QLatin1String("back arrow") ? XServerInput::click(root->backButton())
                                                      : XServerInput::key(QStringLiteral("Escape"));
        };
        QVERIFY(back());
        QTRY_VERIFY_WITH_TIMEOUT(!page, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(massImportRoot() == root, kWaitMs);
        QVERIFY(back());
        QTRY_VERIFY_WITH_TIMEOUT(m_navigator->currentPage() == m_home && !m_home->graphicsEffect(),
                                 kWaitMs);

        QLineEdit* search = searchField();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(search),
                                  kWaitMs);
        QVERIFY(XServerInput::type(QStringLiteral("gir"), kKeyDelayMs));
        QTRY_COMPARE_WITH_TIMEOUT(search->text(), QStringLiteral("gir"), kWaitMs);
        QVERIFY(tabsShowTheKeyboardIn(m_home, 6));
        saveScreenshot(m_window, QStringLiteral("keys-home-tab-%1.png").arg(way));
    }

    // The error details of a file that is no picture has its "Fermer" ringed at opening and
    // after Tab, and Escape closes them, leaving the keyboard on the groups page.
    void theErrorDetailsRingTheirButton()
    {
        QDir folder(m_folder.path());
        QVERIFY(folder.mkpath(QStringLiteral("broken")) && folder.cd(QStringLiteral("broken")));
        const QDateTime taken(QDate(2026, 3, 2), QTime(9, 0));
        writeCameraPicture(folder, taken);
        QFile text(folder.filePath(
            QStringLiteral("IMG_%1.jpg").arg(taken.addSecs(60).toMSecsSinceEpoch())));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("these bytes are no picture");
        text.close();
        QVERIFY(showHome());
        QPointer<MassImportPage> page = readFolderFromHome(folder.path());
        QVERIFY(page);
        MassMediaWidget* broken = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&]() {
                for (MassImportGroupCard* card : page->cards()) {
                    for (MassMediaWidget* tile : card->tiles()) {
                        if (tile->imageWidget()->errorWidget() &&
                            tile->imageWidget()->errorWidget()->isVisible()) {
                            broken = tile;
                        }
                    }
                }
                return broken != nullptr;
            }(),
            kWaitMs);
        QWidget* layer = broken->pointerLayer();
        QVERIFY(XServerInput::click(layer, QPoint(layer->width() / 2, layer->height() / 3)));
        QPointer<CardDialog> details;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&]() {
                for (CardDialog* dialog : m_window->findChildren<CardDialog*>()) {
                    if (dialog->isVisible() &&
                        dialog->titleLabel()->text() == MediaImageErrorWidget::kDetailsTitle) {
                        details = dialog;
                    }
                }
                return details != nullptr;
            }(),
            kWaitMs);
        QPushButton* close = details->button(QStringLiteral("Fermer"));
        QVERIFY(close);
        const QColor ring(0x15, 0x65, 0xA0);
        QTRY_VERIFY_WITH_TIMEOUT(close->hasFocus() && drawsColour(close, ring), kWaitMs);
        saveScreenshot(m_window, QStringLiteral("keys-error-details.png"));
        QVERIFY(XServerInput::key(QStringLiteral("Tab")));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&]() {
                QWidget* focused = QApplication::focusWidget();
                return focused && details->isAncestorOf(focused) &&
                       (focused != close || drawsColour(close, ring));
            }(),
            kWaitMs);
        // Round the dialog's controls, back on "Fermer", ringed.
        for (int i = 0; i < 4 && QApplication::focusWidget() != close; ++i) {
            QVERIFY(XServerInput::key(QStringLiteral("Tab")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(close->hasFocus() && drawsColour(close, ring), kWaitMs);
        saveScreenshot(m_window, QStringLiteral("keys-error-details-tab.png"));
        QVERIFY(XServerInput::key(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(!details || !details->isVisible(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() &&
                                     page->isAncestorOf(QApplication::focusWidget()),
                                 kWaitMs);
    }

    // Files clicked in the picture file dialog's list, a name with one double quote or a name
    // in quotes among them, come through whole from "Ouvrir", in the picture import and in the
    // mass import's "Choisir des fichiers"; alone too.
    void namesWithQuotesChosenTogetherComeThroughWhole_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("names");
        const QString oneQuote = QStringLiteral("a\"b.jpg");
        const QString inQuotes = QStringLiteral("Photo \"avant\".jpg");
        const QString other = QStringLiteral("autre.jpg");
        for (const QString& from :
             {QStringLiteral("picture import"), QStringLiteral("mass import")}) {
            const QByteArray prefix = from.toUtf8() + ", ";
            QTest::newRow(prefix + "one quote alone") << from << QStringList{oneQuote};
            QTest::newRow(prefix + "one quote with another")
                << from << QStringList{oneQuote, other};
            QTest::newRow(prefix + "in quotes with another")
                << from << QStringList{inQuotes, other};
            QTest::newRow(prefix + "all three") << from << QStringList{oneQuote, inQuotes, other};
        }
    }

    void namesWithQuotesChosenTogetherComeThroughWhole()
    {
        QFETCH(QString, from);
        QFETCH(QStringList, names);
        QTemporaryDir pictures;
        QVERIFY(pictures.isValid());
        const QDir folder(pictures.path());
        QStringList expected;
        for (const QString& name : names) {
            QVERIFY(writePicture(folder, name));
            expected << folder.filePath(name);
        }
        QVERIFY(showHome());
        // Shared with the chooser, which may answer after a failed row has ended.
        auto answer = std::make_shared<std::optional<QStringList>>();
        QPointer<MassImportRootPage> root;
        if (from == QLatin1String("picture import")) {
            fireAndForget([](QWidget* window,
                             std::shared_ptr<std::optional<QStringList>> out) -> QCoro::Task<> {
                const std::optional<QList<PickedFile>> picked =
                    co_await MobileMediaService::pickFiles(window);
                QStringList paths;
                for (const PickedFile& file : picked.value_or(QList<PickedFile>{})) {
                    paths << file.path;
                }
                *out = paths;
            }(m_window, answer));
        } else {
            QVERIFY(XServerInput::click(m_home->appBar()->massImportButton()));
            QTRY_VERIFY_WITH_TIMEOUT((root = massImportRoot()), kWaitMs);
            QVERIFY(XServerInput::click(root->chooseFilesButton()));
        }
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = activeFileDialog()), kWaitMs);
        QVERIFY(dynamic_cast<PictureFileDialog*>(dialog));
        QVERIFY(clickInFileDialog(dialog, folder.path(), names));
        saveScreenshot(dialog, QStringLiteral("keys-quotes-%1.png").arg(names.size()));
        QAbstractButton* open = acceptButton(dialog);
        QVERIFY(open);
        QVERIFY(XServerInput::click(open));
        if (root) {
            QTRY_VERIFY_WITH_TIMEOUT(root->pickedPaths().has_value(), kWaitMs);
            *answer = root->pickedPaths();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(answer->has_value(), kWaitMs);
        }
        QStringList got = **answer;
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
    }
};

QTEST_MAIN(TestUserKeys)
#include "tst_user_keys_wm_xvfb.moc"
