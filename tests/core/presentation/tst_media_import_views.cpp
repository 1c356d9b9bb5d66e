/*
 * Drives the media import dialogs, the counts header and the progress panel with real mouse and
 * key events, and checks their texts, geometry, focus and closing. Qt Test calls init() before a
 * test function, and again for each of its data rows, to clear the shared provider scope and show
 * a new window; cleanup() deletes that window. Result dialogs are opened through showResult(), and
 * scrollDate() reads back from the scope what closing them left for the patient. Many widgets are
 * looked up by object name, so renaming one breaks these tests even if the screen looks the same.
 */
#include "platform/state/app_scope.h"
#include "platform/widgets/elided_label.h"
#include "platform/widgets/selectable_wrapping_text.h"
#include "src/core/presentation/media_import_progress_widget.h"
#include "src/core/presentation/media_import_result_helper.h"
#include "src/features/media/presentation/media_list/providers/media_list_scroll_provider.h"
#include "testing/screenshots.h"
#include "testing/widgets/shown_whole.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvanta;

namespace {
// Goes both to the result dialog and to the read in scrollDate(). The two must use the same
// patient, or the read would miss what the dialog stored.
const PatientEntity kPatient{QStringLiteral("p-1"), QStringLiteral("Zoé"), QStringLiteral("Martin"),
                             QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC)};

// Gives the badge texts in child order, so comparing the list checks the order too: successes come
// before errors. An empty list means that no badge was built.
QStringList badgeTexts(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("ImportCountText"))) {
        texts.append(label->text());
    }
    return texts;
}

// Screenshots go to the test's own HOME, or to ORVANTA_SHOTS_DIR.
void saveShot(QWidget* widget, const QString& name)
{
    orvanta::testing::saveScreenshot(widget, name + QStringLiteral(".png"));
}
} // namespace

class TestMediaImportViews : public QObject {
    Q_OBJECT

private:
    // Owned by the fixture and valid from init() to cleanup(), so only test bodies may use it.
    QWidget* m_window = nullptr;
    // Lives as long as the test object, across all tests, which is why init() has to clear it.
    AppScope m_scope;

    // Returns null both when the helper gives no dialog and when the dialog isn't exposed in time,
    // so callers check it with QVERIFY before use. The check can't sit in here: a failing QVERIFY
    // returns without a value, which a function returning a pointer doesn't allow.
    MediaImportResultDialog* showResult(const MediaImportResult& result)
    {
        MediaImportResultDialog* dialog =
            MediaImportResultHelper::showResultDialog(m_window, kPatient, m_scope, result);
        if (!dialog || !QTest::qWaitForWindowExposed(dialog)) {
            return nullptr;
        }
        return dialog;
    }
    // An empty optional means that nothing asked the media list to scroll.
    std::optional<QDateTime> scrollDate()
    {
        return m_scope.read(mediaListScrollDateProvider(), kPatient)->state();
    }

private Q_SLOTS:
    void init()
    {
        // Without this, a date stored by an earlier test or data row would still be there and
        // upset the checks that expect none.
        m_scope.clear();
        m_window = new QWidget();
        m_window->resize(1000, 700);
        // A fixed page colour keeps the background of the screenshots independent of the desktop's
        // palette.
        QPalette page = m_window->palette();
        page.setColor(QPalette::Window, QColor(0xF8, 0xF9, 0xFF));
        m_window->setPalette(page);
        m_window->setAutoFillBackground(true);
        m_window->show();
        // A failure here makes Qt Test skip the test function, so no test runs against a window
        // that isn't up.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Takes the window's child widgets with it, so a path dialog left open by a failed check
    // doesn't reach the next test.
    void cleanup() { delete m_window; }

    void anEmptyResultShowsOnlyTheTitleAndClose()
    {
        MediaImportResultDialog* dialog = showResult(MediaImportResult{});
        QVERIFY(dialog);
        QVERIFY(badgeTexts(dialog).isEmpty());
        QVERIFY(dialog->findChildren<QWidget*>(QStringLiteral("ImportErrorRow")).isEmpty());
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("DialogTitle")));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("DialogTitle"))->text(),
                 QStringLiteral("Résultat de l'import"));
        // The guard turns null when the dialog is destroyed, so the check asks for deletion, not
        // just hiding. It is retried because the deletion may come later, from the event loop. The
        // plain pointer must not be used after that.
        QPointer<MediaImportResultDialog> guard(dialog);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!guard);
        // Nothing was imported, so even the close button leaves no date to scroll to.
        QCOMPARE(scrollDate(), std::nullopt);
    }

    void successesAndErrorsShowBadgesAndRows()
    {
        // The same day as kPatient's own date but at 17:45, not 9:00, so the last check can't pass
        // by picking up the patient's date.
        const QDateTime last(QDate(2024, 3, 5), QTime(17, 45), Qt::UTC);
        // The fields are the number of successes, the date of the last import, and the errors as
        // pairs of path and message.
        const MediaImportResult result{
            3,
            last,
            {{QStringLiteral("/home/anne/Images/séance 12/IMG_0042.JPG"),
              QStringLiteral("Type de fichier non supporté")},
             {QStringLiteral("/media/usb/IMG_0050.jpg"), QStringLiteral("Fichier non trouvé")}}};
        MediaImportResultDialog* dialog = showResult(result);
        QVERIFY(dialog);
        // The 3 is the given success count, while the 2 comes from the length of the error list.
        QCOMPARE(badgeTexts(dialog),
                 QStringList({"3 fichier(s) importé(s)", "2 fichier(s) en erreur"}));
        const auto rows = dialog->findChildren<QWidget*>(QStringLiteral("ImportErrorRow"));
        QCOMPARE(rows.size(), 2);
        // Only the last part of the path is expected, with the case of its extension kept. text()
        // is the whole name; errorRowsShowWhole() looks at the cut form through shownText().
        QCOMPARE(rows[0]->findChild<ElidedLabel*>(QStringLiteral("ImportErrorFileName"))->text(),
                 QStringLiteral("IMG_0042.JPG"));
        QCOMPARE(rows[1]->findChild<QLabel*>(QStringLiteral("ImportErrorMessage"))->text(),
                 QStringLiteral("Fichier non trouvé"));
        saveShot(m_window, QStringLiteral("import_result_dialog"));

        // The row's button shows the whole path.
        auto* pathButton = rows[0]->findChild<QToolButton*>(QStringLiteral("ShowFullPathButton"));
        QCOMPARE(pathButton->toolTip(), QStringLiteral("Voir le chemin complet"));
        QTest::mouseClick(pathButton, Qt::LeftButton);
        MediaImportPathDialog* path = nullptr;
        // The path dialog is searched for under the window, not under the result dialog. The
        // assignment inside the condition repeats the search at each retry and leaves the found
        // dialog in the pointer.
        QTRY_VERIFY((path = m_window->findChild<MediaImportPathDialog*>()) && path->isVisible());
        auto* fullPath = path->findChild<SelectableWrappingText*>(QStringLiteral("FullPathText"));
        QCOMPARE(fullPath->text(), result.errors[0].filePath);
        // The user must be able to select the path with the mouse, for instance to copy it.
        QVERIFY(fullPath->textInteractionFlags() & Qt::TextSelectableByMouse);
        saveShot(m_window, QStringLiteral("import_full_path_dialog"));
        QPointer<MediaImportPathDialog> pathGuard(path);
        QTest::mouseClick(path->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!pathGuard);

        // Closing the path dialog must not store a date; that is left to the result dialog's close
        // button below.
        QCOMPARE(scrollDate(), std::nullopt);
        QPointer<MediaImportResultDialog> guard(dialog);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!guard);
        // The failed files don't hold the scrolling back: one success with a date is enough to
        // expect it.
        QCOMPARE(scrollDate(), std::optional<QDateTime>(last));
    }

    // A path long enough to wrap: its lines and "Fermer" show whole at the first window size and
    // at the smallest the window may take.
    void aWrappedFullPathShowsWhole_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<QString>("filePath");
        // The blanks in the folder names give the text places to wrap. Both paths share them, so
        // the rows differ only in the file name and the window size.
        const QString folders =
            QStringLiteral("/home/anne/Images/Cabinet du Dr Martin/Séances de suivi 2024/mars "
                           "2024/Zoé Martin/");
        const QString spaced = folders + QStringLiteral("IMG_20240305_174512_0042.JPG");
        // A file name longer than a line, without a blank to break it at.
        const QString longName =
            folders + QStringLiteral("2024-03-05_seance_de_suivi_orthodontique_photo_intra_"
                                     "buccale_machoire_superieure_vue_de_profil.jpg");
        QTest::newRow("1280 x 720") << QSize(1280, 720) << spaced;
        QTest::newRow("640 x 360") << QSize(640, 360) << spaced;
        QTest::newRow("long name 1280 x 720") << QSize(1280, 720) << longName;
        QTest::newRow("long name 640 x 360") << QSize(640, 360) << longName;
    }

    // Opens the path dialog alone, without a result dialog. The check for more than one line asks
    // for over one and a half font heights: with a font 20 px high the limit is 30 px, which a
    // single line of 20 misses and two lines of 40 pass.
    void aWrappedFullPathShowsWhole()
    {
        QFETCH(QSize, windowSize);
        QFETCH(QString, filePath);
        // Resized before the dialog opens, so that its first layout is already made for this size.
        m_window->resize(windowSize);
        MediaImportPathDialog* dialog =
            MediaImportResultHelper::showFullPathDialog(m_window, filePath);
        QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
        // Lets pending layout work finish; the geometry read below could otherwise be out of date.
        QCoreApplication::processEvents();
        // The row's tag keeps the pictures apart: "long name 640 x 360" gives
        // import_full_path_dialog_long_name_640_x_360.png.
        saveShot(m_window, QStringLiteral("import_full_path_dialog_") +
                               QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        QWidget* card = dialog->card();
        const auto* title = card->findChild<QLabel*>(QStringLiteral("DialogTitle"));
        const auto* path = card->findChild<SelectableWrappingText*>(QStringLiteral("FullPathText"));
        QVERIFY(title && path);
        QCOMPARE(path->text(), filePath);
        // The dialog is a child widget that covers the whole window, and the card is the box
        // inside it. That is why the card is checked against the dialog and the parts against the
        // card.
        QCOMPARE(dialog->geometry(), m_window->rect());
        QVERIFY(dialog->rect().contains(card->geometry()));
        // No part of the path is wider than its line.
        QVERIFY2(path->minimumSizeHint().width() <= path->width(),
                 qPrintable(QStringLiteral("%1 px wide at least, in %2 px")
                                .arg(path->minimumSizeHint().width())
                                .arg(path->width())));
        // The path takes more than one line.
        QVERIFY(path->heightForWidth(path->width()) > 3 * path->fontMetrics().height() / 2);
        // A layout short of room squeezes widgets below their size hint, which would cut the text.
        QVERIFY(title->height() >= title->sizeHint().height());
        // Compares the height the text needs at its real width with the height it was given.
        QVERIFY2(path->heightForWidth(path->width()) <= path->height(),
                 qPrintable(QStringLiteral("%1 px of path in %2 px")
                                .arg(path->heightForWidth(path->width()))
                                .arg(path->height())));
        QPushButton* close = dialog->closeButton();
        QVERIFY2(close->height() >= close->sizeHint().height(),
                 qPrintable(QStringLiteral("\"Fermer\" %1 px high of %2")
                                .arg(close->height())
                                .arg(close->sizeHint().height())));
        QVERIFY(close->width() >= close->sizeHint().width());
        // geometry() is relative to the parent widget, so this check and the two after it need the
        // three parts to sit directly in the card.
        const QList<const QWidget*> parts{title, path, close};
        for (const QWidget* part : parts) {
            QVERIFY(card->rect().contains(part->geometry()));
        }
        // bottom() is the last row of pixels inside a widget, so a strict comparison lets two
        // parts touch but not overlap.
        QVERIFY(title->geometry().bottom() < path->geometry().top());
        QVERIFY(path->geometry().bottom() < close->geometry().top());
        // Every character in view: no line wider than the text's width, nothing to scroll to.
        QVERIFY(path->document()->idealWidth() <= path->viewport()->width());
        // A maximum of 0 means an empty scroll range: all the lines fit at once.
        QCOMPARE(path->verticalScrollBar()->maximum(), 0);
        QPointer<MediaImportPathDialog> guard(dialog);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!guard);
    }

    // The rows keep their whole box, right border included, inside the dialog at the window's
    // first size and at the smallest it may take, also for a file name longer than a row.
    void errorRowsShowWhole_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("640 x 360") << QSize(640, 360);
    }

    void errorRowsShowWhole()
    {
        QFETCH(QSize, windowSize);
        m_window->resize(windowSize);
        // More rows than the dialog has room for: they scroll.
        MediaImportResult result{1, QDateTime::currentDateTimeUtc(), {}};
        // The long name comes first, so that its row is in view without scrolling.
        result.errors.append(
            {QStringLiteral("/home/anne/Images/2024-03-05_seance_de_suivi_orthodontique_photo_"
                            "intra_buccale_machoire_superieure_vue_de_profil.jpg"),
             QStringLiteral("Type de fichier non supporté")});
        // Adds IMG_0050.jpg to IMG_0056.jpg. With the long name before them, that makes the 8
        // boxes expected below.
        for (int i = 0; i < 7; ++i) {
            result.errors.append({QStringLiteral("/media/usb/IMG_005%1.jpg").arg(i),
                                  QStringLiteral("Fichier non trouvé")});
        }
        MediaImportResultDialog* dialog = showResult(result);
        QVERIFY(dialog);
        QCoreApplication::processEvents();
        saveShot(m_window, QStringLiteral("import_result_rows_") +
                               QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        const auto boxes = dialog->findChildren<QWidget*>(QStringLiteral("ImportErrorBox"));
        QCOMPARE(boxes.size(), 8);
        // Only the first two rows are checked before scrolling, one with the long name and one
        // with a short name, as later ones may lie below the visible part. Their path buttons are
        // included because a long name could push them out of the row.
        QList<const QWidget*> parts{dialog->closeButton()};
        for (const QWidget* box : boxes.mid(0, 2)) {
            parts.append(box);
            parts.append(box->findChild<QToolButton*>(QStringLiteral("ShowFullPathButton")));
        }
        QVERIFY2(testing::notShownWhole(parts).isEmpty(),
                 qPrintable(testing::notShownWhole(parts)));
        // The long name is cut with an ellipsis inside its row, the short one is whole.
        const auto* longName =
            boxes[0]->findChild<ElidedLabel*>(QStringLiteral("ImportErrorFileName"));
        QVERIFY(longName->isElided());
        // The ellipsis at the end shows that the name is cut on the right, not in the middle.
        QVERIFY(longName->shownText().endsWith(QChar(0x2026)));
        // Keeps the name clear of the last 8 px of its box: in a box 300 px wide, right() has to
        // stay below 292.
        QVERIFY(longName->geometry().right() < boxes[0]->width() - 8);
        QVERIFY(
            !boxes[1]->findChild<ElidedLabel*>(QStringLiteral("ImportErrorFileName"))->isElided());
        // The rows come above "Fermer", the last ones into view by scrolling.
        auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("ImportResultContent"));
        QVERIFY2(testing::notShownWhole(scroll).isEmpty(),
                 qPrintable(testing::notShownWhole(scroll)));
        QVERIFY(scroll->geometry().bottom() < dialog->closeButton()->geometry().top());
        // Makes sure that there is something to scroll; if all rows fitted, the check of the last
        // one would say nothing about scrolling.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // With margins of 0 it scrolls just far enough to show the last row, so its lower border
        // is put to the test as well.
        scroll->ensureWidgetVisible(boxes.last(), 0, 0);
        QCoreApplication::processEvents();
        QVERIFY2(testing::notShownWhole(boxes.last()).isEmpty(),
                 qPrintable(testing::notShownWhole(boxes.last())));
    }

    void aClickOutsideClosesWithoutScrolling()
    {
        // There are successes and a date here, so the close button would have something to store.
        // The empty scroll date at the end therefore comes from the way the dialog was closed.
        const MediaImportResult result{2, QDateTime::currentDateTimeUtc(), {}};
        MediaImportResultDialog* dialog = showResult(result);
        QVERIFY(dialog);
        QCOMPARE(badgeTexts(dialog), QStringList({"2 fichier(s) importé(s)"}));
        QPointer<MediaImportResultDialog> guard(dialog);
        // Sent to the dialog itself, 5 px from its top left corner, away from its content.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!guard);
        QCOMPARE(scrollDate(), std::nullopt);
    }

    // The dialog opens with "Fermer" ready: Enter or Space right away press it (the list then
    // scrolls to the last imported picture), also with rows of failed files before it, and again
    // right after a row's "Chemin complet du fichier" was opened with a click and closed. Opened
    // from the keyboard, the path gives the keyboard back to its row's button, from where Enter
    // still presses "Fermer".
    void theKeyboardPressesFermerAtOnce_data()
    {
        // An empty "pathOpenedBy" leaves the path dialog out. No row pairs Space with "keyboard":
        // the focus is then back on the row's path button, where Space would open the path again
        // instead of pressing "Fermer".
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("pathOpenedBy");
        QTest::newRow("enter") << int(Qt::Key_Return) << QString();
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << QString();
        QTest::newRow("space") << int(Qt::Key_Space) << QString();
        QTest::newRow("enter after the path") << int(Qt::Key_Return) << QStringLiteral("click");
        QTest::newRow("keypad enter after the path")
            << int(Qt::Key_Enter) << QStringLiteral("click");
        QTest::newRow("space after the path") << int(Qt::Key_Space) << QStringLiteral("click");
        QTest::newRow("enter after the path opened by keyboard")
            << int(Qt::Key_Return) << QStringLiteral("keyboard");
        QTest::newRow("keypad enter after the path opened by keyboard")
            << int(Qt::Key_Enter) << QStringLiteral("keyboard");
    }

    void theKeyboardPressesFermerAtOnce()
    {
        QFETCH(int, key);
        QFETCH(QString, pathOpenedBy);
        // QApplication::focusWidget() reports the focus of the active window, so the window has to
        // be active before any focus check can hold.
        QApplication::setActiveWindow(m_window);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        const QDateTime last(QDate(2024, 3, 5), QTime(17, 45), Qt::UTC);
        MediaImportResultDialog* dialog = showResult(MediaImportResult{
            2,
            last,
            {{QStringLiteral("/media/usb/IMG_0050.jpg"), QStringLiteral("Fichier non trouvé")}}});
        QVERIFY(dialog);
        // The focus alone isn't enough: when it is on a row's path button, Enter has to reach
        // "Fermer" as the default button.
        QVERIFY(dialog->closeButton()->isDefault());
        // Retried because the focus may arrive after the dialog is exposed. The cast gives both
        // sides the same type, as the comparison needs.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog->closeButton()));
        if (!pathOpenedBy.isEmpty()) {
            auto* pathButton =
                dialog->findChild<QToolButton*>(QStringLiteral("ShowFullPathButton"));
            QVERIFY(pathButton);
            if (pathOpenedBy == QLatin1String("click")) {
                QTest::mouseClick(pathButton, Qt::LeftButton);
            } else {
                // Walks the focus from "Fermer" to the path button. The limit of four Tabs ends
                // the loop if the button can't be reached, and the comparison after it then
                // reports the failure.
                for (int tab = 0; tab < 4 && QApplication::focusWidget() != pathButton; ++tab) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                }
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pathButton));
                QTest::keyClick(pathButton, Qt::Key_Space);
            }
            // One guarded pointer serves both to find the path dialog and to notice its deletion.
            QPointer<MediaImportPathDialog> path;
            QTRY_VERIFY((path = m_window->findChild<MediaImportPathDialog*>()) &&
                        path->isVisible());
            // The path dialog must have taken the focus first, or the key below would go to the
            // result dialog behind it.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(path->closeButton()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            QTRY_VERIFY(!path);
            // One key press may close one dialog only.
            QVERIFY(dialog->isVisible());
        }
        QPointer<MediaImportResultDialog> guard(dialog);
        // Goes to whichever widget has the focus, as a real key press would. Sending it straight
        // to "Fermer" would pass even if the focus had been lost when the path closed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_VERIFY(!guard);
        QCOMPARE(scrollDate(), std::optional<QDateTime>(last));
    }

    void theCountsHeaderForOtherImports_data()
    {
        // The numbers come as errors, then successes, in the order of the helper's parameters, but
        // the badges show successes first: 1 error and 7 successes give the badge with 7 before
        // the one with 1.
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("successes");
        QTest::addColumn<QStringList>("badges");
        QTest::newRow("none") << 0 << 0 << QStringList();
        QTest::newRow("errors only") << 4 << 0 << QStringList({"4 fichier(s) en erreur"});
        QTest::newRow("both") << 1 << 7
                              << QStringList(
                                     {"7 fichier(s) transféré(s)", "1 fichier(s) en erreur"});
    }

    void theCountsHeaderForOtherImports()
    {
        QFETCH(int, errors);
        QFETCH(int, successes);
        QFETCH(QStringList, badges);
        // The parent of the views, which deletes them when the test ends. It is never shown, as
        // texts and a height can be read without that.
        QWidget holder;
        const QList<QWidget*> views = MediaImportResultHelper::buildCountsHeader(
            errors, successes, QStringLiteral("fichier(s) transféré(s)"), &holder);
        // Two views are expected as soon as there is a badge, whatever the number of badges:
        // "errors only" has one badge and still two views.
        QCOMPARE(views.size(), badges.isEmpty() ? 0 : 2);
        QCOMPARE(badgeTexts(&holder), badges);
        if (!views.isEmpty()) {
            QCOMPARE(views[1]->height(), 16);
        }
    }

    void theProgressPanel_data()
    {
        // Qt Test wants the type of a value to match its column exactly, so the rows write
        // std::optional<double>(0.5) and not just 0.5.
        QTest::addColumn<std::optional<double>>("progress");
        QTest::addColumn<std::optional<int>>("total");
        QTest::addColumn<std::optional<QString>>("file");
        QTest::addColumn<bool>("determinate");
        QTest::addColumn<QString>("percent");
        QTest::newRow("half way") << std::optional<double>(0.5) << std::optional<int>(8)
                                  << std::optional<QString>("IMG_0042.JPG") << true << "50%";
        // 0.666 is 66.6 percent, so 67% shows rounding where cutting off the decimals would give
        // 66%.
        QTest::newRow("rounded") << std::optional<double>(0.666) << std::optional<int>(3)
                                 << std::optional<QString>() << true << "67%";
        // A known progress isn't enough: with a total of 0 the panel must stay indeterminate. The
        // next row is the reverse, a total without progress.
        QTest::newRow("no files yet") << std::optional<double>(0.5) << std::optional<int>(0)
                                      << std::optional<QString>() << false << "";
        QTest::newRow("no progress") << std::optional<double>() << std::optional<int>(5)
                                     << std::optional<QString>() << false << "";
    }

    void theProgressPanel()
    {
        QFETCH(std::optional<double>, progress);
        QFETCH(std::optional<int>, total);
        QFETCH(std::optional<QString>, file);
        QFETCH(bool, determinate);
        QFETCH(QString, percent);
        // The layout and the panel belong to the window, so cleanup() deletes them too.
        auto* layout = new QVBoxLayout(m_window);
        // The 4 is the count of files done, the same in all rows. It is shown as given, even above
        // the total: the "rounded" row expects "4 / 3".
        auto* panel = new MediaImportProgressWidget({QStringLiteral("Import des médias..."),
                                                     progress, 4, total, file,
                                                     QStringLiteral("Préparation de l'import...")},
                                                    m_window);
        layout->addWidget(panel, 0, Qt::AlignCenter);
        // Runs the pending events so that the layout has given the panel its width.
        QTest::qWait(0);
        QCOMPARE(panel->isDeterminate(), determinate);
        // The window is 1000 px wide here and 1200 px at the end; 350 and 420 are both 35% of
        // that.
        QCOMPARE(panel->width(), 350);
        auto* bar = panel->findChild<QProgressBar*>(QStringLiteral("ImportProgressBar"));
        // A QProgressBar with a range of 0 to 0 shows a busy bar, so a maximum of 0 marks the
        // indeterminate state.
        QCOMPARE(bar->maximum() == 0, !determinate);
        auto* percentLabel = panel->findChild<QLabel*>(QStringLiteral("ImportProgressPercent"));
        // Checks that the label exists at all, not that it is visible: the percent label and the
        // "preparing" label must not both be built.
        QCOMPARE(percentLabel != nullptr, determinate);
        auto* preparing = panel->findChild<QLabel*>(QStringLiteral("ImportProgressPreparing"));
        QCOMPARE(preparing != nullptr, !determinate);
        if (determinate) {
            QCOMPARE(percentLabel->text(), percent);
            QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("ImportProgressCounts"))->text(),
                     QStringLiteral("4 / ") + QString::number(*total));
            // The file name label is left out when no name is given, even though the progress is
            // determinate.
            QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("ImportProgressFileName")) != nullptr,
                     file.has_value());
        } else {
            QCOMPARE(preparing->text(), QStringLiteral("Préparation de l'import..."));
        }
        // Resized with the panel already up, to check that its width follows the window. The new
        // width comes through events, hence the retry.
        m_window->resize(1200, 700);
        QTRY_COMPARE(panel->width(), 420);
        saveShot(m_window, QStringLiteral("import_progress_") +
                               QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    }
};

// Makes a main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMediaImportViews)
#include "tst_media_import_views.moc"
