#include "platform/widgets/lazy_item_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace orvanta;

class TestLazyItemList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_list = new LazyItemList(nullptr);
        m_list->resize(400, 500);
        m_list->setSpacing(24);
        m_created = 0;
        // Item i is 100 px high at any width, 200 px when the list is narrower than 300.
        m_list->setItems(2000, {[](int, int width) { return width < 300 ? 200 : 100; },
                                [this](int index, QWidget* parent) {
                                    ++m_created;
                                    auto* widget = new QWidget(parent);
                                    widget->setObjectName(QString::number(index));
                                    return widget;
                                }});
        m_list->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_list));
    }

    void cleanup() { delete m_list; }

    // Only the items in view and within the cache extent exist.
    void buildsOnlyWhatIsInView()
    {
        QCOMPARE(m_list->contentHeight(), 2000 * 100 + 1999 * 24);
        // 500 px of view plus 250 px below: items whose top is under 750.
        QCOMPARE(m_list->builtIndexes(), QList<int>({0, 1, 2, 3, 4, 5, 6}));
        QCOMPARE(m_list->visibleIndexes(), QList<int>({0, 1, 2, 3, 4}));
        QVERIFY(m_created <= 7);
        m_list->verticalScrollBar()->setValue(124 * 1000);
        QCOMPARE(m_list->visibleIndexes().first(), 1000);
        QCOMPARE(m_list->itemWidget(1000)->y(), 0);
        QVERIFY(m_list->builtIndexes().size() <= 11);
        QVERIFY(!m_list->itemWidget(0));
    }

    void scrollsToAnItem()
    {
        m_list->scrollToIndex(50);
        QCOMPARE(m_list->scrollOffset(), 50 * 124);
        QCOMPARE(m_list->itemWidget(50)->geometry().top(), 0);

        m_list->scrollToIndex(10, 300);
        QVERIFY(m_list->isScrolling());
        QTRY_VERIFY(!m_list->isScrolling());
        QCOMPARE(m_list->scrollOffset(), 10 * 124);

        // The last items cannot reach the top: the list stops at its end.
        m_list->scrollToIndex(1999);
        QCOMPARE(m_list->scrollOffset(), m_list->contentHeight() - m_list->viewport()->height());
        m_list->scrollToIndex(5000);
        QCOMPARE(m_list->scrollOffset(), m_list->contentHeight() - m_list->viewport()->height());
    }

    void heightsFollowTheWidth()
    {
        m_list->resize(250, 500);
        QTRY_COMPARE(m_list->contentHeight(), 2000 * 200 + 1999 * 24);
        QCOMPARE(m_list->itemWidget(1)->geometry(),
                 QRect(0, 224, m_list->viewport()->width(), 200));
    }

    void newItemsStartAtTheTop()
    {
        m_list->scrollToIndex(30);
        m_list->setItems(3, {[](int, int) { return 50; },
                             [](int, QWidget* parent) {
                                 return new QWidget(parent);
                             }});
        QCOMPARE(m_list->scrollOffset(), 0);
        QCOMPARE(m_list->builtIndexes(), QList<int>({0, 1, 2}));
    }

    // Heights that differ from item to item; the list's end is the last item's bottom, also
    // once the view alone got shorter.
    void reachesTheWholeLastItem()
    {
        m_list->setItems(40, {[](int index, int) { return 60 + (index % 7) * 45; },
                              [](int, QWidget* parent) {
                                  return new QWidget(parent);
                              }});
        int expected = 0;
        for (int i = 0; i < 40; ++i) {
            expected += 60 + (i % 7) * 45 + (i < 39 ? 24 : 0);
        }
        QCOMPARE(m_list->contentHeight(), expected);
        for (const int heightPx : {500, 428, 300, 620}) {
            m_list->resize(m_list->width(), heightPx);
            QTRY_COMPARE(m_list->viewport()->height(), heightPx);
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QApplication::sendEvent(m_list, &end);
            QCOMPARE(m_list->scrollOffset(), expected - heightPx);
            QCOMPARE(m_list->itemWidget(39)->geometry().bottom(), heightPx - 1);
            QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
            QApplication::sendEvent(m_list, &home);
            QCOMPARE(m_list->scrollOffset(), 0);
        }
    }

    // An item whose content grows once it is built gets the height its layout needs; the items
    // after it move down and the end of the list is still the last item's bottom.
    void aBuiltItemThatGrowsIsGivenWhatItNeeds()
    {
        QList<QPointer<QWidget>> contents(5);
        m_list->setItems(5, {[](int index, int) { return 100 + index * 10; },
                             [&contents](int index, QWidget* parent) {
                                 auto* item = new QWidget(parent);
                                 auto* layout = new QVBoxLayout(item);
                                 layout->setContentsMargins(0, 0, 0, 0);
                                 auto* content = new QWidget(item);
                                 content->setFixedHeight(50);
                                 layout->addWidget(content);
                                 contents[index] = content;
                                 return item;
                             }});
        QCOMPARE(m_list->contentHeight(), 100 + 110 + 120 + 130 + 140 + 4 * 24);
        QVERIFY(contents.at(1) && contents.at(4));

        contents.at(1)->setFixedHeight(300);
        QTRY_COMPARE(m_list->itemTop(2), 300 + 24 + 100 + 24);
        QCOMPARE(m_list->itemWidget(1)->height(), 300);
        QCOMPARE(m_list->itemWidget(2)->y(), m_list->itemTop(2));

        // The last item grows while the list shows its end.
        m_list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        contents.at(4)->setFixedHeight(400);
        QTRY_COMPARE(m_list->contentHeight(), 100 + 300 + 120 + 130 + 400 + 4 * 24);
        m_list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(m_list->itemWidget(4)->height(), 400);
        QCOMPARE(m_list->itemWidget(4)->geometry().bottom(), m_list->viewport()->height() - 1);

        // Back under its estimate, the item takes the estimate again.
        m_list->scrollToIndex(0);
        QVERIFY(contents.at(1));
        contents.at(1)->setFixedHeight(20);
        QTRY_COMPARE(m_list->itemTop(2), 110 + 24 + 100 + 24);
    }

private:
    LazyItemList* m_list = nullptr;
    int m_created = 0;
};

QTEST_MAIN(TestLazyItemList)
#include "tst_lazy_item_list.moc"
