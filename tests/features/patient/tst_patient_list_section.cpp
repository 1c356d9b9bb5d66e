// The patient list's views for each state of the list, the search field, the order menu, the
// grid of cards and the cards themselves (plain text, cut with an ellipsis), without a server.
#include "platform/widgets/elided_label.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/rounded_icon_button.h"
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/patient/presentation/state/patient_list_filter_state.h"
#include "src/features/patient/presentation/state/patient_list_sort_state.h"
#include "src/features/patient/presentation/utils/patient_ui_utils.h"
#include "src/features/patient/presentation/widgets/patient_avatar.h"
#include "src/features/patient/presentation/widgets/patient_list_app_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_search_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_section_data.h"
#include "src/features/patient/presentation/widgets/patient_list_section_empty.h"
#include "src/features/patient/presentation/widgets/patient_list_section_error.h"
#include "src/features/patient/presentation/widgets/patient_list_section_loading.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state_layout.h"
#include "src/features/patient/presentation/widgets/patient_list_sort_menu_button.h"
#include "src/features/patient/presentation/widgets/patient_widget.h"
#include "tests/features/patient/patient_screens_test_support.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

using Value = PatientListSectionStateLayout::Value;

// The number is padded to six digits so that alphabetical order is also numeric order: patient 12
// is "Nom000012". Dates rise by one second per patient, so the recent order is exactly the
// reverse.
QList<PatientEntity> manyPatients(int count)
{
    QList<PatientEntity> list;
    for (int i = 0; i < count; ++i) {
        list.append(makePatient(QString::number(i),
                                QStringLiteral("Nom%1").arg(i, 6, 10, QLatin1Char('0')),
                                QStringLiteral("Prénom"),
                                QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i)));
    }
    return list;
}

// Last names in shown order. "Martin" occurs twice in sample(), so tests that must tell those two
// apart also look at the first name.
QStringList lastNames(const ShownPatients& shown)
{
    QStringList names;
    for (const PatientEntity& p : shown.toList()) {
        names.append(p.lastName);
    }
    return names;
}

} // namespace

// Every test gets a new window, new filter and sort states, and counters at zero from init(). The
// section reports user actions through callbacks, which the fixture just records.
class TestPatientListSection : public QObject {
    Q_OBJECT

private:
    // Parent of the section's widgets: deleting it deletes m_layout as well.
    QWidget* m_window = nullptr;
    // Held here as well as handed to the section, so that the search text and the order survive
    // when a section is deleted and built again.
    std::shared_ptr<PatientListFilterState> m_filter;
    std::shared_ptr<PatientListSortState> m_sort;
    // Not owned through this pointer. After cleanup() it dangles until build() sets it again.
    PatientListSectionStateLayout* m_layout = nullptr;
    int m_refreshes = 0;
    int m_adds = 0;
    QList<PatientEntity> m_opened;
    QList<QPair<PatientEntity, QPoint>> m_menus;

    // Builds a section on the current filter and sort states, so both must exist first. A test
    // that calls it again deletes the old section beforehand; otherwise the window would hold two.
    void build()
    {
        PatientListSectionActions actions;
        actions.refresh = [this]() {
            ++m_refreshes;
        };
        actions.addPatient = [this]() {
            ++m_adds;
        };
        actions.openPatient = [this](const PatientEntity& p) {
            m_opened.append(p);
        };
        actions.showContextMenu = [this](const PatientEntity& p, const QPoint& at) {
            m_menus.append({p, at});
        };
        m_layout = new PatientListSectionStateLayout(m_filter, m_sort, actions, m_window);
        m_window->layout()->addWidget(m_layout);
    }

    // Alphabetically this gives Dumas Marc, Martin Zoé, Martin Émile, as "É" comes after "Z" in
    // code unit order. The ids follow the order of the list, so the first card shown has id "2".
    QList<PatientEntity> sample() const
    {
        return {makePatient(QStringLiteral("1"), QStringLiteral("Martin"), QStringLiteral("Zoé"),
                            QDateTime(QDate(2024, 5, 2), QTime(8, 0), Qt::UTC)),
                makePatient(QStringLiteral("2"), QStringLiteral("Dumas"), QStringLiteral("Marc"),
                            QDateTime(QDate(2024, 5, 3), QTime(8, 0), Qt::UTC)),
                makePatient(QStringLiteral("3"), QStringLiteral("Martin"), QStringLiteral("Émile"),
                            QDateTime(QDate(2023, 12, 31), QTime(23, 30), Qt::UTC))};
    }

private Q_SLOTS:
    // Applied once for the whole run, before the first widget exists.
    void initTestCase() { AppThemeData::apply(qApp); }

    // Qt Test calls this before each test function and again for each row of a table.
    void init()
    {
        m_window = new QWidget();
        // The side margins below leave 1000 - 16 - 16 = 968 pixels for the section, the "wide"
        // case of gridColumns().
        m_window->resize(1000, 700);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(16, 16, 16, 0);
        m_filter = std::make_shared<PatientListFilterState>();
        m_sort = std::make_shared<PatientListSortState>();
        m_refreshes = 0;
        m_adds = 0;
        m_opened.clear();
        m_menus.clear();
        build();
        m_window->show();
        // isVisible() is false for the children of a window that is not shown, and sizes are not
        // settled before then, so the tests start from an exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    // Runs one section through its states in turn. The loading view comes first without any
    // setValue(), so it is the starting state.
    void eachStateHasItsView()
    {
        QCOMPARE(m_layout->currentView(), m_layout->loadingView());
        QVERIFY(!m_layout->appBar()->isVisible());
        // A failed QVERIFY leaves the function, so the next line never follows a null pointer.
        QVERIFY(m_layout->loadingView()->findChild<QLabel*>());
        QCOMPARE(m_layout->loadingView()->findChild<QLabel*>()->text(),
                 QStringLiteral("Chargement de la liste des patients..."));

        m_layout->setValue(Value::error(std::make_exception_ptr(
            ApiServerException(QStringLiteral("INTERNAL"), QStringLiteral("boom"), 500))));
        QCOMPARE(m_layout->currentView(), m_layout->errorView());
        QVERIFY(!m_layout->appBar()->isVisible());
        QVERIFY(!m_layout->errorView()->messageLabel()->text().isEmpty());
        // The error text can be selected with the mouse, so a user can copy it.
        QVERIFY(m_layout->errorView()->messageLabel()->textInteractionFlags() &
                Qt::TextSelectableByMouse);
        QCOMPARE(m_layout->errorView()->retryButton()->text(), QStringLiteral("Réessayer"));
        QTest::mouseClick(m_layout->errorView()->retryButton(), Qt::LeftButton);
        QCOMPARE(m_refreshes, 1);

        // A loaded list without patients is not a loading state: the bar stays, and with it the
        // buttons to reload and to add a patient.
        m_layout->setValue(Value::data({}));
        QCOMPARE(m_layout->currentView(), m_layout->emptyView());
        QVERIFY(m_layout->appBar()->isVisible());
        // The label is looked up by object name, so other labels in the view don't matter.
        QCOMPARE(m_layout->emptyView()
                     ->findChild<QLabel*>(QStringLiteral("PatientListEmptyText"))
                     ->text(),
                 QStringLiteral("Aucun patient n'a été trouvé"));

        m_layout->setValue(Value::data(sample()));
        QCOMPARE(m_layout->currentView(), m_layout->grid());
        // Cards may appear only once the event loop has laid out the grid, so this waits for them.
        QTRY_COMPARE(m_layout->grid()->visibleCards().size(), 3);
        QCOMPARE(m_layout->appBar()->reloadButton()->toolTip(),
                 QStringLiteral("Recharger la liste des patients"));
        QCOMPARE(m_layout->appBar()->addButton()->toolTip(),
                 QStringLiteral("Ajouter un nouveau patient"));
        QTest::mouseClick(m_layout->appBar()->reloadButton(), Qt::LeftButton);
        QTest::mouseClick(m_layout->appBar()->addButton(), Qt::LeftButton);
        // The second refresh comes from the reload button; the first was the retry button, which
        // uses the same callback.
        QCOMPARE(m_refreshes, 2);
        QCOMPARE(m_adds, 1);

        // Going back to loading hides the bar again, even though a list was shown before.
        m_layout->setValue(Value::loading());
        QCOMPARE(m_layout->currentView(), m_layout->loadingView());
        QVERIFY(!m_layout->appBar()->isVisible());
    }

    // The state and the shown list are compared right after the keys, without waiting: a change
    // must take effect within the key event, not after a delay.
    void searchWritesEveryChangeAsTyped()
    {
        m_layout->setValue(Value::data(sample()));
        QLineEdit* field = m_layout->appBar()->searchBar()->field();
        QCOMPARE(field->placeholderText(), QStringLiteral("Rechercher un patient..."));
        QTest::keyClicks(field, QStringLiteral("mar"));
        QCOMPARE(m_filter->state(), QStringLiteral("mar"));
        QCOMPARE(lastNames(m_layout->shownPatients()),
                 (QStringList{QStringLiteral("Dumas"), QStringLiteral("Martin"),
                              QStringLiteral("Martin")}));
        // The trailing blank must reach the state untrimmed. With the "é" added below, the text is
        // "martin é", which matches "Martin Émile" but not "Martin Zoé".
        QTest::keyClicks(field, QStringLiteral("tin "));
        QCOMPARE(m_filter->state(), QStringLiteral("martin "));
        field->insert(QStringLiteral("é"));
        QCOMPARE(lastNames(m_layout->shownPatients()), QStringList{QStringLiteral("Martin")});
        QCOMPARE(m_layout->shownPatients().at(0).firstName, QStringLiteral("Émile"));
        // setText() emits textChanged but not textEdited, so the filter has to follow the former.
        // The first name comes first here, which matches nobody.
        field->setText(QStringLiteral("Zoé Martin"));
        QCOMPARE(m_layout->currentView(), m_layout->emptyView());
        // A search without a match must leave the bar in place, or the user could not change or
        // clear the text.
        QVERIFY(m_layout->appBar()->isVisible());
        m_layout->appBar()->searchBar()->clearAction()->trigger();
        QCOMPARE(m_filter->state(), QString());
        QCOMPARE(m_layout->shownPatients().size(), 3);
    }

    // The text lives in the filter state, not in the field. A new section must fill its field from
    // the state and filter with it as soon as a list arrives.
    void searchTextOutlivesTheField()
    {
        m_filter->setState(QStringLiteral("dum"));
        delete m_layout;
        build();
        QCOMPARE(m_layout->appBar()->searchBar()->field()->text(), QStringLiteral("dum"));
        m_layout->setValue(Value::data(sample()));
        QCOMPARE(lastNames(m_layout->shownPatients()), QStringList{QStringLiteral("Dumas")});
    }

    void sortMenuListsTheOrdersAndWritesTheChoice()
    {
        m_layout->setValue(Value::data(sample()));
        PatientListSortMenuButton* button = m_layout->appBar()->sortButton();
        QCOMPARE(button->toolTip(), QStringLiteral("Modifier l'ordre de tri des patients"));
        QCOMPARE(button->size(), QSize(40, 40));
        // Opening the menu must not block, since the test goes on to inspect and trigger its
        // actions while it is open.
        button->openMenu();
        QMenu* menu = button->menu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Ordre alphabétique"));
        QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Patients récents"));
        // The check mark and the highlighted entry both follow the sort state, which starts as
        // alphabetical.
        QVERIFY(menu->actions()[0]->isChecked());
        QVERIFY(!menu->actions()[1]->isChecked());
        QCOMPARE(menu->activeAction(), menu->actions()[0]);
        // trigger() chooses the entry without closing the menu, which is why it is closed by hand
        // further down.
        menu->actions()[1]->trigger();
        QCOMPARE(m_sort->state(), PatientListSortOption::recent);
        QCOMPARE(lastNames(m_layout->shownPatients()),
                 (QStringList{QStringLiteral("Dumas"), QStringLiteral("Martin"),
                              QStringLiteral("Martin")}));
        // Zoé's date, 2 May 2024, is newer than Émile's, 31 December 2023.
        QCOMPARE(m_layout->shownPatients().at(1).firstName, QStringLiteral("Zoé"));
        menu->close();
        // The menu is fetched from the button again after reopening, so the test doesn't rely on
        // the earlier pointer still being the current menu.
        button->openMenu();
        QVERIFY(button->menu()->actions()[1]->isChecked());
        button->menu()->actions()[0]->trigger();
        QCOMPARE(m_sort->state(), PatientListSortOption::alphabetical);
        // Code unit order: Zoé before Émile.
        QCOMPARE(m_layout->shownPatients().at(1).firstName, QStringLiteral("Zoé"));
        QCOMPARE(m_layout->shownPatients().at(2).firstName, QStringLiteral("Émile"));
    }

    // With c columns and gaps of 12, a tile is (width - 12 * (c - 1)) / c wide and may not exceed
    // 196. A width of 404 gives (404 - 12) / 2 = 196, which just fits; 405 gives 196.5, so a third
    // column is needed and tiles drop to 127.
    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrower than one tile") << 150 << 1;
        QTest::newRow("exactly one tile") << 196 << 1;
        QTest::newRow("one pixel more") << 197 << 2;
        QTest::newRow("two full tiles") << 404 << 2;
        QTest::newRow("just over two") << 405 << 3;
        // Four columns would make tiles of (968 - 36) / 4 = 233, too wide; five make them 184.
        QTest::newRow("wide") << 968 << 5;
    }

    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(PatientListSectionData::columnCountFor(width), columns);
        // The fewest columns for which no tile is wider than 196.
        QVERIFY((width - 12.0 * (columns - 1)) / columns <= 196.0);
        // One column has no smaller count to compare with, and the formula would divide by zero.
        if (columns > 1) {
            QVERIFY((width - 12.0 * (columns - 2)) / (columns - 1) > 196.0);
        }
    }

    // Making a widget for each of 50,000 patients would be far too slow, so the grid is expected
    // to hold cards just for the rows near the view. The test follows that through scrolling, a
    // reload and a search.
    void gridBuildsOnlyTheCardsInView()
    {
        m_layout->setValue(Value::data(manyPatients(50000)));
        PatientListSectionData* grid = m_layout->grid();
        QTRY_VERIFY(!grid->visibleCards().isEmpty());
        const int columns = grid->columnCount();
        const int tile = grid->tileExtentPx();
        QVERIFY(tile <= 196);
        // The 2 allows for a row cut at the top and another at the bottom. With a view 600 high,
        // tiles of 184 and 5 columns, 600 / 184 = 3, so at most 25 cards.
        QVERIFY(grid->visibleCards().size() <= columns * (grid->viewport()->height() / tile + 2));
        QCOMPARE(grid->visibleCards().first()->patient().id, QStringLiteral("0"));
        // Square tiles, 12 apart, 16 from the top.
        PatientWidget* first = grid->cardAt(0);
        PatientWidget* second = grid->cardAt(1);
        // Index "columns" is the first card of the second row. With tiles of 184 it sits at 16 +
        // 184 + 12 = 212.
        PatientWidget* below = grid->cardAt(columns);
        QCOMPARE(first->geometry(), QRect(0, 16, tile, tile));
        QCOMPARE(second->x(), tile + 12);
        QCOMPARE(below->y(), 16 + tile + 12);

        // Scrolling to the end stops there and shows the last patients.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() + 5000);
        // The value asked for lies 5000 past the maximum, and the offset must stop where the end
        // of the content meets the bottom of the view.
        QCOMPARE(grid->scrollOffsetPx(), grid->contentHeightPx() - grid->viewport()->height());
        QCOMPARE(grid->visibleCards().last()->patient().id, QStringLiteral("49999"));
        // Counts the card widgets in the whole window, including those not in view, so cards left
        // behind by scrolling would show up here.
        QVERIFY(m_window->findChildren<PatientWidget*>().size() < 200);

        // A reload keeps the position; a search brings it back within the shorter list.
        grid->setScrollOffsetPx(3000);
        // A reload passes through the loading state, so the grid must keep its offset while
        // another view is shown.
        m_layout->setValue(Value::loading());
        m_layout->setValue(Value::data(manyPatients(50000)));
        QCOMPARE(grid->scrollOffsetPx(), 3000);
        m_filter->setState(QStringLiteral("nom00001"));
        // Six digits follow "Nom", so the text leaves one digit free: Nom000010 to Nom000019.
        QCOMPARE(m_layout->shownPatients().size(), 10);
        // Ten cards fit in the view, so there is nothing to scroll and the old offset of 3000 has
        // to fall back to 0.
        QCOMPARE(grid->scrollOffsetPx(), 0);
        QCOMPARE(grid->visibleCards().size(), 10);
    }

    void cardsShowNamesAsPlainTextCutWithAnEllipsis_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("firstName");
        // The tags and the entity must appear letter for letter, not as bold text and an
        // ampersand.
        QTest::newRow("markup") << QStringLiteral("<b>Gras</b>") << QStringLiteral("<i>x</i>&amp;");
        // A long word without blanks offers no place to wrap, so it has to be cut.
        QTest::newRow("200 characters with accents")
            << QString(QStringLiteral("Éléonore-")).repeated(22).left(200)
            << QStringLiteral("Ænéas");
        // These emoji take more than one code unit, and the one in the first name is several code
        // points held together by a joiner.
        QTest::newRow("apostrophes and emoji")
            << QStringLiteral("O'Connor-N'Diaye d'Ormesson 😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀")
            << QStringLiteral("Zoë 👩‍⚕️");
        QTest::newRow("blank names") << QString() << QString();
    }

    // text() must keep the complete name while shownText() is what fits. The cut is measured with
    // the label's own font, so the test doesn't depend on which fonts are installed.
    void cardsShowNamesAsPlainTextCutWithAnEllipsis()
    {
        QFETCH(QString, lastName);
        QFETCH(QString, firstName);
        // The card is a child of the window but not in its layout, so the geometry set below
        // stays. If a check fails and leaves early, cleanup() still deletes the card along with
        // the window.
        auto* card =
            new PatientWidget(makePatient(QStringLiteral("p"), lastName, firstName), m_window);
        card->setGeometry(0, 0, 196, 196);
        // A child created after its parent was shown stays hidden until it is shown itself.
        card->show();
        QCOMPARE(card->lastNameLabel()->text(), lastName);
        QCOMPARE(card->firstNameLabel()->text(), firstName);
        for (ElidedLabel* label : {card->lastNameLabel(), card->firstNameLabel()}) {
            QVERIFY(label->width() <= 196);
            const QString shown = label->shownText();
            QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->width());
            // Short names may fit whole, so the ellipsis and the tooltip are required only when
            // the label says it was cut.
            if (label->isElided()) {
                QVERIFY(shown.endsWith(QChar(0x2026)));
                // The whole name is still at hand, as text.
                QVERIFY(!label->toolTip().isEmpty());
                // Qt shows a tooltip that looks like markup as rich text, so the raw tag must not
                // get into it.
                QVERIFY(!label->toolTip().contains(QStringLiteral("<b>Gras")));
            }
        }
        // Colour and initial come from last name, blank, first name, the same form the search
        // uses. With two empty names this is a single blank, and the initial is empty.
        const QString fullName = lastName + QLatin1Char(' ') + firstName;
        QCOMPARE(card->avatar()->initial(), PatientUiUtils::getInitial(fullName));
        QCOMPARE(card->avatar()->color(), PatientUiUtils::getColorForPatient(fullName));
        // However long the names are, the card must not grow out of its square tile.
        QCOMPARE(card->height(), 196);
        delete card;
    }

    // The day is taken from the date as stored, not converted to the machine's time zone.
    // Converted to Paris time, the first row would read 1 January 2024; converted to UTC, the
    // second would read 29 February.
    void cardDate_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTC shows its UTC day")
            << QDateTime(QDate(2023, 12, 31), QTime(23, 30), Qt::UTC)
            << QStringLiteral("31 déc. 2023");
        QTest::newRow("offset shows its own day")
            << QDateTime(QDate(2024, 3, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600)
            << QStringLiteral("01 mars 2024");
        // A missing date leaves the text empty.
        QTest::newRow("invalid") << QDateTime() << QString();
    }

    void cardDate()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        QCOMPARE(PatientWidget::formatDate(date), text);
    }

    // A click, a context menu event and a long press on the same card, checked through what the
    // callbacks recorded.
    void cardClicksAndMenus()
    {
        m_layout->setValue(Value::data(sample()));
        QTRY_VERIFY(m_layout->grid()->cardAt(0));
        PatientWidget* card = m_layout->grid()->cardAt(0);
        QCOMPARE(card->patient().lastName, QStringLiteral("Dumas"));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].id, QStringLiteral("2"));

        // The event carries the position both within the card and on the screen. The callback must
        // get the screen position, since a menu is placed there.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(30, 40),
                                    card->mapToGlobal(QPoint(30, 40)));
        QApplication::sendEvent(card, &menuEvent);
        QCOMPARE(m_menus.size(), 1);
        QCOMPARE(m_menus[0].first.id, QStringLiteral("2"));
        QCOMPARE(m_menus[0].second, card->mapToGlobal(QPoint(30, 40)));

        // A long press opens the menu and is no click.
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(25, 25));
        // Waiting runs the event loop with the button still down, which gives the long press time
        // to be recognised.
        QTRY_COMPARE(m_menus.size(), 2);
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(25, 25));
        // The release at the same spot would normally complete a click; after a long press, the
        // count of opened patients must stay at 1.
        QCOMPARE(m_opened.size(), 1);
    }

    // ORVANTA_BENCHMARK=1: a keystroke through the search field on 50,000 patients, up to the
    // grid's cards in place.
    void benchmarkKeystrokeThroughTheGrid()
    {
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCHMARK")) {
            QSKIP("set ORVANTA_BENCHMARK=1 to time a keystroke on 50,000 patients");
        }
        m_layout->setValue(Value::data(manyPatients(50000)));
        QLineEdit* field = m_layout->appBar()->searchBar()->field();
        const QString typed = QStringLiteral("nom0123");
        for (int sort = 0; sort < 2; ++sort) {
            // Set outside the timer, so the change of order is not counted as a keystroke.
            m_sort->setState(sort ? PatientListSortOption::recent
                                  : PatientListSortOption::alphabetical);
            std::vector<double> ms;
            for (int run = 0; run < 5; ++run) {
                // Starts at one character, and the way back starts one short of the full text, so
                // every setText() really changes the field. Setting the same text again would emit
                // no change and time nothing. That makes 14 steps a run, 70 samples per order.
                for (int length = 1; length <= typed.size(); ++length) {
                    QElapsedTimer timer;
                    timer.start();
                    // The filter, the shown list and the cards are updated before setText()
                    // returns, so the timer covers the whole path without waiting for events.
                    field->setText(typed.left(length));
                    ms.push_back(timer.nsecsElapsed() / 1e6);
                }
                for (int length = typed.size() - 1; length >= 0; --length) {
                    QElapsedTimer timer;
                    timer.start();
                    field->setText(typed.left(length));
                    ms.push_back(timer.nsecsElapsed() / 1e6);
                }
            }
            // Sorting serves both figures: the middle sample is the median and the last one the
            // maximum.
            std::sort(ms.begin(), ms.end());
            qInfo("50000 patients, %s: keystroke to cards in place, median %.2f ms, max %.2f ms",
                  sort ? "recent" : "alphabetical", ms[ms.size() / 2], ms.back());
        }
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestPatientListSection)
#include "tst_patient_list_section.moc"
