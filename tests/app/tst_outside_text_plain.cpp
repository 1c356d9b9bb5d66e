// Texts that come from outside (patient names, file and folder names, read text, user ids,
// application names, server messages) are shown as the characters they are, never read as
// markup: each label of the table is built by its real widget from a hostile name, then drawn
// against a twin label that reads the same text as plain text. A tooltip, which Qt reads as
// markup whenever it looks like it, is shown for real and its drawn text compared. A button,
// which reads "&" as a shortcut marker, shows a name with "&" whole.
#include "platform/state/app_scope.h"
#include "platform/widgets/card_dialog.h"
#include "platform/widgets/toast_host.h"
#include "src/app/page_factories.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/home/presentation/widgets/account_menu.h"
#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/external_source_capture_settings_card.h"
#include "src/features/legacy_import/presentation/pages/legacy_import_root_page.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_page.h"
#include "src/features/media/mass_import/presentation/state/mass_import_data_controller.h"
#include "src/features/media/mass_import/presentation/widgets/mass_import_group_card.h"
#include "src/features/media/mass_import/presentation/widgets/mass_media_widget.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/slideshow/providers/slideshow_provider.h"
#include "src/features/media/presentation/slideshow/sections/slideshow_app_bar.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"
#include "testing/practice_server/picture_renditions.h"
#include "tests/features/image_processing/capture_test_support.h"
#include "tests/features/legacy_import/legacy_fixture.h"
#include "tests/features/legacy_import/legacy_import_test_support.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include <functional>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Upper limit for each wait; a wait ends as soon as its condition holds.
constexpr int kWaitMs = 15000;
// Read as markup, this would draw a bold x and an image; read as plain text, it draws all 19
// characters. Each check below rests on that difference.
const QString kHostile = QStringLiteral("<b>x</b><img src=x>");

// The characters a label draws: its text when it reads it as plain text, else the text of the
// markup it reads.
QString drawnText(const QLabel* label)
{
    // An AutoText label decides from its text, so the same Qt test is applied here. For kHostile
    // it answers yes: a label left on AutoText gives the text of the parsed document, which
    // differs from the raw name and fails the comparison.
    const bool markup = label->textFormat() == Qt::RichText ||
                        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!markup) {
        return label->text();
    }
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Gives twin the look and the place of shown, and draws it there.
QImage grabInPlaceOf(QWidget* shown, QWidget& twin)
{
    // The object name is copied because a style sheet set on an ancestor can select by it. The
    // fixed size comes from shown, so that wrapped text breaks at the same places and both images
    // have equal dimensions.
    twin.setObjectName(shown->objectName());
    twin.setFont(shown->font());
    twin.setStyleSheet(shown->styleSheet());
    twin.setSizePolicy(shown->sizePolicy());
    twin.move(shown->pos());
    twin.setFixedSize(shown->size());
    twin.show();
    // grab() renders the twin and its children only, so shown, which lies at the same place, does
    // not get into the image.
    return twin.grab().toImage();
}

// The label drawn in the place of shown, with the same look, reading the same text as plain
// text.
QImage plainTwinGrab(QLabel* shown)
{
    // A child of the same parent inherits the same style sheets and font. It lives on the stack,
    // and its destructor takes it out of the parent again when the function returns.
    QLabel twin(shown->parentWidget());
    twin.setAlignment(shown->alignment());
    twin.setWordWrap(shown->wordWrap());
    twin.setTextInteractionFlags(shown->textInteractionFlags());
    // Set before the text, so the twin never takes the text for markup.
    twin.setTextFormat(Qt::PlainText);
    twin.setText(shown->text());
    return grabInPlaceOf(shown, twin);
}

// The characters a button draws: Qt drops each "&" that marks a shortcut and draws "&&" as
// one "&".
QString drawnButtonText(const QString& text)
{
    // The character after an "&" is copied as it is, whatever it is. "Dupont && Fils" gives
    // "Dupont & Fils", while "Dupont & Fils" loses its "&" and keeps both spaces. A single "&" at
    // the end has nothing after it and is dropped.
    QString drawn;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            ++i;
            if (i == text.size()) {
                break;
            }
        }
        drawn.append(text.at(i));
    }
    return drawn;
}

// The button drawn in the place of shown, with the same look, given twinText.
QImage buttonTwinGrab(QPushButton* shown, const QString& twinText)
{
    // Here the text is given by the caller and not copied from shown: it is the reference that the
    // shown button has to match.
    QPushButton twin(twinText, shown->parentWidget());
    twin.setIcon(shown->icon());
    return grabInPlaceOf(shown, twin);
}

// Compares text(), the string the label was given, not what it draws. A label that would read the
// string as markup is therefore still found, and fails later in the drawing checks. Null when no
// label below root has the text.
QLabel* labelWithText(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

// The tooltip Qt shows for the widget, once it is up.
QLabel* shownToolTip(QWidget* widget)
{
    // Shows the tooltip directly, without the hover delay. The text is the widget's own toolTip();
    // when that is empty Qt shows nothing, the wait runs out and the result is null.
    QToolTip::showText(widget->mapToGlobal(widget->rect().center()), widget->toolTip(), widget);
    QLabel* tip = nullptr;
    (void)QTest::qWaitFor(
        [&tip]() {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* label = qobject_cast<QLabel*>(top);
                // Qt draws a tooltip in a private top-level QLabel, which can be recognised only
                // by its object name.
                if (label && label->objectName() == QLatin1String("qtooltip_label") &&
                    label->isVisible()) {
                    tip = label;
                }
            }
            return tip != nullptr;
        },
        kWaitMs);
    return tip;
}

} // namespace

// Table test: a row's name goes through build() to the method that makes the real widget inside
// m_window, and the test then compares what that widget draws. The window is new for each row,
// while the environment, the folder and the capture source last for the whole run, so what one row
// writes there stays for the next.
class TestOutsideTextPlain : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, which holds its preference file, and ended in cleanupTestCase(),
    // before the folder is removed.
    std::unique_ptr<LegacyImportEnvironment> m_env;
    // Shared with the service locator, so a row can change the fake here and the code under test
    // sees the change.
    std::shared_ptr<FakeCaptureDataSource> m_capture = std::make_shared<FakeCaptureDataSource>();
    // Made by init() and deleted by cleanup(); the widgets the rows create are its children and go
    // with it.
    QWidget* m_window = nullptr;

    // Each row's widget, built in the window: the label that shows the outside text (for a
    // tooltip row, the widget that carries it) and the text it must show.
    struct Shown {
        // Stays null when the widget did not come or a file could not be written; the test checks
        // for that before it uses the label.
        QLabel* label = nullptr;
        QString text;
    };

    // Two outside texts meet in this title: the patient's name and the picture's name, whose
    // opening tag is never closed.
    Shown slideshowTitle()
    {
        const QString picture = QStringLiteral("<i>y");
        const PracticePatient patient =
            m_env->server().addPatient(kLegacyUserId, QStringLiteral("Zoé"), kHostile);
        m_env->server().addMedia(kLegacyUserId, patient.id, picture + QStringLiteral(".jpg"),
                                 makeSampleJpeg(QSize(32, 32), Qt::red));
        // The setting and the index are put in place before the bar is created. Index 0 is the one
        // picture added above.
        orvanta::waitFor(
            userSettingsNotifierProvider()->update(std::nullopt, std::nullopt, true, std::nullopt));
        AppScope::instance().read(slideshowCurrentIndexStateProvider())->setState(0);
        const PatientEntity entity{patient.id, patient.firstName, patient.lastName,
                                   patient.lastModifiedDate};
        auto* bar = new SlideshowAppBar(entity, m_window);
        bar->setGeometry(0, 0, 1400, SlideshowAppBar::kHeightPx);
        bar->show();
        (void)QTest::qWaitFor([bar]() { return !bar->title()->text().isEmpty(); }, kWaitMs);
        // fullName() puts the last name first, so the expected title starts with kHostile, then
        // "Zoé", a dash and the picture's name without ".jpg".
        return {bar->title(), entity.fullName() + QStringLiteral(" - ") + picture};
    }

    Shown massImportError()
    {
        auto* page = new MassImportPage({}, AppScope::instance(), m_window);
        page->setGeometry(m_window->rect());
        page->show();
        // The error is set by hand only once loading has ended, as a load still running could
        // replace it with its own result.
        const auto data = page->dataController();
        (void)QTest::qWaitFor([&data]() { return !data->state().loading(); }, kWaitMs);
        data->setState(MassImportDataState::Error{kHostile, {}});
        return {page->findChild<QLabel*>(QStringLiteral("MassImportErrorMessage")), kHostile};
    }

    // Serves two rows: either fileName or readText is the hostile one, and shown says which text
    // to look for. The file on disk keeps a harmless name, so only the text handed to the entity
    // is put to the test.
    Shown massImportInfos(const QString& fileName, const QString& readText, const QString& shown)
    {
        const QString path = m_dir.filePath(QStringLiteral("split.jpg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(makeSampleJpeg(QSize(32, 32), Qt::black)) <= 0) {
            return {};
        }
        // Closing writes out the buffered bytes before the tile is given the path.
        file.close();
        MassMediaEntity media{path, fileName, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), true,
                              readText};
        auto* tile = new MassMediaWidget(media, false, {}, {}, m_window);
        tile->show();
        ScrimDialog* dialog = tile->showInfoDialog();
        return {labelWithText(dialog, shown), shown};
    }

    // Starts the page on root as a user would, through its button, but with the folder dialog
    // replaced. Returns without waiting, so each caller waits for the face or the line it needs.
    LegacyImportRootPage* legacyPageAt(const QString& root)
    {
        auto* page = new LegacyImportRootPage(m_window);
        page->setGeometry(m_window->rect());
        page->show();
        // The chooser is static: it serves every page of the class until cleanup() sets an empty
        // one. It also outlives this call, which is why root is captured by value.
        LegacyImportRootPage::setFolderChooser(
            [root](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return root; });
        page->chooseFolderButton()->click();
        return page;
    }

    Shown legacyPathTitle()
    {
        const QString root = m_dir.filePath(kHostile);
        // The closing tag in kHostile contains a slash, so this is a path of two nested folders,
        // and mkpath() creates both.
        QDir().mkpath(root);
        LegacyImportRootPage* page = legacyPageAt(root);
        (void)QTest::qWaitFor(
            [page]() { return page->face() == LegacyImportRootPage::Face::summary; }, kWaitMs);
        return {page->findChild<QLabel*>(QStringLiteral("AppBarTitle")), root};
    }

    Shown legacyStatusLine()
    {
        LegacyFixture fixture(m_dir.filePath(QStringLiteral("legacy")));
        // The hostile name is the last name of patient 42, whose picture goes into folder "00042",
        // the same number padded to five digits.
        fixture.writeDatabase({{42, QStringLiteral("Zoé"), kHostile}});
        fixture.addJpeg(QStringLiteral("00042"), QStringLiteral("IMG_1.jpg"),
                        QDateTime(QDate(2021, 5, 1), QTime(12, 0)), 1);
        LegacyImportRootPage* page = legacyPageAt(fixture.rootPath());
        (void)QTest::qWaitFor(
            [page]() { return page->face() == LegacyImportRootPage::Face::summary; }, kWaitMs);
        // The import waits on the server, so that its line stays up.
        PracticeRouteScript slow;
        slow.delayMs = 3000;
        // Scripted before the click, so the import's first patient creation already meets the
        // delay. The line has to be found and drawn within those 3000 ms.
        m_env->server().scriptRoute(FakePracticeServer::routeCreatePatient(), slow);
        page->importButton()->click();
        // The status line puts the first name first, the reverse of fullName().
        const QString line = QStringLiteral("Import Zoé ") + kHostile;
        (void)QTest::qWaitFor([page, &line]() { return page->statusMessage() == line; }, kWaitMs);
        return {labelWithText(page, line), line};
    }

    // Leaves the card a complete saved configuration: target, area and preview picture. Each save
    // is awaited before the card is created, so the card does not start on half of it.
    Shown captureTarget()
    {
        const QString png = m_dir.filePath(QStringLiteral("preview.png"));
        QFile file(png);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(pngOf(patientFormPicture(QSize(400, 250), QStringLiteral("Zoé")))) <= 0) {
            return {};
        }
        file.close();
        const auto repository = sl().get<IExternalSourceCaptureRepository>();
        orvanta::waitFor(repository->saveTargetApp(TargetAppEntity{kHostile, kHostile}));
        orvanta::waitFor(repository->saveCaptureArea(CaptureAreaEntity{0.1, 0.1, 0.5, 0.2}));
        orvanta::waitFor(repository->saveLastPreviewPngPath(png));
        // m_capture is the object the service locator hands out, so this reaches the card as well.
        m_capture->permission = true;
        auto* card = new ExternalSourceCaptureSettingsCard(m_window);
        card->setGeometry(m_window->rect());
        card->show();
        QLabel* name = nullptr;
        (void)QTest::qWaitFor(
            [&]() {
                // The name label may come later than the card, so the lookup is repeated; name
                // stays null if it never comes.
                return (name = card->findChild<QLabel*>(QStringLiteral("CaptureTargetName")));
            },
            kWaitMs);
        return {name, kHostile};
    }

    Shown accountName()
    {
        // Set before the menu is built, so the hostile id is already the current user when the
        // menu opens.
        sl().get<CurrentUserService>()->setUserId(kHostile);
        auto* account = new AccountMenu(m_window);
        account->show();
        QTest::mouseClick(account->findChild<QToolButton*>(QStringLiteral("AccountMenuButton")),
                          Qt::LeftButton);
        QLabel* name = nullptr;
        (void)QTest::qWaitFor(
            [&]() {
                QMenu* menu = account->menu();
                // menu() can be null until the click has taken effect, so it is tested before the
                // label is looked up.
                return menu && (name = menu->findChild<QLabel*>(QStringLiteral("AccountMenuName")));
            },
            kWaitMs);
        return {name, kHostile};
    }

    // The only row with nothing to wait for: addText() returns the label itself.
    Shown dialogText()
    {
        auto* dialog = new CardDialog(m_window, QStringLiteral("Titre"));
        QLabel* text = dialog->addText(kHostile);
        dialog->open();
        return {text, kHostile};
    }

    // The table holds functions, so only the requested widget is built. A tooltip row shares the
    // builder of its label row, since the same widget carries both texts. A name missing here
    // yields an empty std::function, and calling that throws: each row added to the data method
    // needs an entry.
    Shown build(const QString& which)
    {
        const QHash<QString, std::function<Shown()>> builders = {
            {"slideshow title",
             [this]() {
                 return slideshowTitle();
             }},
            {"mass import error message",
             [this]() {
                 return massImportError();
             }},
            {"mass import infos file name",
             [this]() {
                 return massImportInfos(kHostile, QStringLiteral("Martin"), kHostile);
             }},
            {"mass import infos read text",
             [this]() {
                 return massImportInfos(QStringLiteral("a.jpg"), kHostile, kHostile);
             }},
            {"legacy import path",
             [this]() {
                 return legacyPathTitle();
             }},
            {"legacy import path tooltip",
             [this]() {
                 return legacyPathTitle();
             }},
            {"legacy import status line",
             [this]() {
                 return legacyStatusLine();
             }},
            {"capture target window title",
             [this]() {
                 return captureTarget();
             }},
            {"capture target tooltip",
             [this]() {
                 return captureTarget();
             }},
            {"account menu user name",
             [this]() {
                 return accountName();
             }},
            {"account menu user name tooltip",
             [this]() {
                 return accountName();
             }},
            {"dialog text",
             [this]() {
                 return dialogText();
             }},
        };
        return builders.value(which)();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_env = std::make_unique<LegacyImportEnvironment>(m_dir.filePath("prefs.ini"));
        orvanta::waitFor(initFeatureImageProcessing());
        // Registered after the feature's own set-up and before any card is built.
        sl().registerSingleton<IExternalSourceCaptureDataSource>(m_capture);
    }

    void init()
    {
        // Provider state left by the previous row, such as the slideshow index, must not reach
        // this one.
        AppScope::instance().clear();
        m_window = new QWidget();
        m_window->resize(1400, 800);
        new ToastHost(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        // The tooltip belongs to a label inside the window, so it is hidden before the window is
        // deleted.
        QToolTip::hideText();
        delete m_window;
        LegacyImportRootPage::setFolderChooser({});
        // The server outlives the row, so the delay scripted for the status line would otherwise
        // slow later rows too.
        m_env->server().clearScripts();
    }

    void cleanupTestCase() { m_env.reset(); }

    // The names must match the keys in build(). The flag chooses the comparison: false checks the
    // label itself, true the tooltip it carries.
    void outsideTextIsDrawnAsWritten_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("tooltip");
        for (const char* row :
             {"slideshow title", "mass import error message", "mass import infos file name",
              "mass import infos read text", "legacy import path", "legacy import status line",
              "capture target window title", "account menu user name", "dialog text"}) {
            QTest::newRow(row) << QString::fromLatin1(row) << false;
        }
        for (const char* row : {"legacy import path tooltip", "capture target tooltip",
                                "account menu user name tooltip"}) {
            QTest::newRow(row) << QString::fromLatin1(row) << true;
        }
    }

    // A name with "&" on a button: the button shows every "&" of it, drawn as a button given
    // the name with each "&" doubled (Qt's way of writing one) draws it.
    void outsideTextOnButtonsIsDrawnAsWritten_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("twinText");
        // Here a space follows the "&", which a button would still swallow as a shortcut marker.
        QTest::newRow("Dupont & Fils") << "& Fils"
                                       << "Dupont & Fils"
                                       << "Dupont && Fils";
        QTest::newRow("before a letter") << "&Zoé"
                                         << "Dupont &Zoé"
                                         << "Dupont &&Zoé";
        // Three "&" become six in the twin's text. The name covers a pair, which would be drawn as
        // one, and a last "&" with nothing after it.
        QTest::newRow("doubled, last") << "A && B &"
                                       << "Dupont A && B &"
                                       << "Dupont A &&&& B &&";
    }

    void outsideTextOnButtonsIsDrawnAsWritten()
    {
        QFETCH(QString, firstName);
        QFETCH(QString, shown);
        QFETCH(QString, twinText);
        const PatientEntity patient{QStringLiteral("p-1"), firstName, QStringLiteral("Dupont"),
                                    QDateTime(QDate(2024, 3, 5), QTime(9, 0))};
        // Checks the row itself first: shown has to be the name the card will receive.
        QCOMPARE(patient.fullName(), shown);
        MassMediaGroupModel group;
        group.startDate = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
        group.endDate = group.startDate;
        group.groupKey = QStringLiteral("g-1");
        // The group has no pictures; the button needs only the patient.
        auto* card =
            new MassImportGroupCard(MassImportGroupContext{group, patient}, {}, {}, m_window);
        card->setGeometry(0, 0, 600, MassImportGroupCard::heightFor(0, 600, 3));
        card->show();
        QPushButton* button = card->patientButton();
        QVERIFY(button->isVisible());
        // First the text by the rule in drawnButtonText(), then the pixels against a real button,
        // so the rule is not trusted on its own.
        QCOMPARE(drawnButtonText(button->text()), shown);
        QCOMPARE(button->grab().toImage(), buttonTwinGrab(button, twinText));
    }

    void outsideTextIsDrawnAsWritten()
    {
        QFETCH(QString, which);
        QFETCH(bool, tooltip);
        const Shown shown = build(which);
        QVERIFY2(shown.label, "the label was not found");
        if (tooltip) {
            QLabel* tip = shownToolTip(shown.label);
            // A tooltip is compared by its text alone. One with escaped markup parses back to the
            // exact name and passes; one with the raw name loses its tags and fails.
            QVERIFY(tip);
            QCOMPARE(drawnText(tip), shown.text);
            return;
        }
        // Some labels receive their text after they are created, hence the wait. Equal strings do
        // not yet show how the label reads them; the next two checks do, first by its text format,
        // then by its pixels.
        QTRY_COMPARE_WITH_TIMEOUT(shown.label->text(), shown.text, kWaitMs);
        QCOMPARE(drawnText(shown.label), shown.text);
        // Drawn first: a label not yet laid out takes its size there.
        const QImage drawn = shown.label->grab().toImage();
        QCOMPARE(drawn, plainTwinGrab(shown.label));
    }
};

QTEST_MAIN(TestOutsideTextPlain)
#include "tst_outside_text_plain.moc"
