/*
 * Tests the layer that shows toasts and a snack bar over a window: stacking, click handling, timed
 * closing, thumbnails and staying on top. Before each test init() builds a window with a full-size
 * button as the page and a ToastHost above it, and cleanup() deletes the window with its children.
 * Most tests show toasts through the host and then read geometry, lists or signals. Results that
 * come with a later turn of the event loop are awaited with the QTRY macros, while plain QCOMPARE
 * and QVERIFY demand them at once.
 */
#include "platform/navigation/navigator.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_snack_bar.h"
#include "platform/widgets/toast_thumbnail.h"
#include "platform/widgets/toast_widget.h"
#include "src/app/main_app.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace orvanta;

namespace {
// The default of 60 seconds outlasts a test, so a toast only leaves by itself where a test passes
// a short duration.
ToastOptions information(const QString& title, int durationMs = 60000)
{
    ToastOptions options;
    options.type = ToastType::Information;
    options.title = title;
    options.durationMs = durationMs;
    return options;
}

// Makes real PNG data in memory. The 80 x 40 picture is deliberately not square, so a 48 x 48
// thumbnail cannot simply have taken the picture's size.
QByteArray pngBytes(const QColor& color)
{
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

class TestToastHost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Set before the first toast is shown, because the tests read positions and closing states
        // directly and would otherwise catch values in the middle of a movement.
        ToastWidget::setAnimationsEnabled(false);
        m_window = new QWidget();
        m_window->resize(900, 700);
        // The button fills the window, so a click that gets past the toast layer is counted as a
        // click on the page. It is created before the host and therefore lies below it.
        m_below = new QPushButton(QStringLiteral("page"), m_window);
        m_below->setGeometry(m_window->rect());
        m_host = new ToastHost(m_window);
        m_window->show();
        // The click tests send events through the native window, which has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Deleting the window also deletes the button and the host. A test that has deleted the window
    // itself must leave m_window null, as deleting null does nothing but deleting twice would
    // crash.
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    // Once the host is destroyed, instance() must return null and not a dangling pointer; looking
    // up a null widget must also give null.
    void instanceFollowsTheHost()
    {
        QCOMPARE(ToastHost::instance(), m_host.data());
        QCOMPARE(ToastHost::forWidget(m_below), m_host.data());
        delete m_window;
        m_window = nullptr;
        QCOMPARE(ToastHost::instance(), nullptr);
        QCOMPARE(ToastHost::forWidget(nullptr), nullptr);
    }

    void coversTheWindowAndFollowsItsSize()
    {
        QCOMPARE(m_host->geometry(), m_window->rect());
        m_window->resize(640, 480);
        // Checked without waiting, so the host has to take the new size during the resize itself.
        QCOMPARE(m_host->geometry(), QRect(0, 0, 640, 480));
    }

    void twoToastsStackAtTheBottomCentre()
    {
        ToastWidget* first = m_host->showToast(information(QStringLiteral("premier")));
        ToastWidget* second = m_host->showToast(information(QStringLiteral("second")));
        // The list runs from oldest to newest.
        QCOMPARE(m_host->toasts(), (QList<ToastWidget*>{first, second}));
        QVERIFY(first->isVisible());
        QVERIFY(second->isVisible());
        // Centred.
        QVERIFY(std::abs(first->geometry().center().x() - m_host->width() / 2) <= 1);
        QVERIFY(std::abs(second->geometry().center().x() - m_host->width() / 2) <= 1);
        // The newest sits at the bottom, the older one above it, their cards apart.
        QVERIFY(second->geometry().bottom() > m_host->height() - 40);
        // A toast's geometry includes a margin for its shadow. The margins of neighbours may
        // overlap, so the gap is measured between the cards: bottom minus margin against top plus
        // margin.
        const int firstCardBottom = first->geometry().bottom() - ToastWidget::kShadowMarginPx;
        const int secondCardTop = second->geometry().top() + ToastWidget::kShadowMarginPx;
        QVERIFY2(firstCardBottom < secondCardTop,
                 qPrintable(QStringLiteral("%1 vs %2").arg(firstCardBottom).arg(secondCardTop)));
        // Closing the lower one lets the other come down.
        const int firstTop = first->geometry().top();
        second->closeButton()->click();
        // Removal and the new layout may come later than the click, so both are awaited.
        QTRY_VERIFY(m_host->toasts() == QList<ToastWidget*>{first});
        QTRY_VERIFY(first->geometry().top() > firstTop);
    }

    void clicksPassThroughExceptOnToasts()
    {
        // Clicks go through the window, so they reach whatever is under the pointer.
        QSignalSpy pageClicks(m_below, &QPushButton::clicked);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(pageClicks.count(), 1);

        ToastWidget* toast = m_host->showToast(information(QStringLiteral("bonjour")));
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(pageClicks.count(), 2);
        // On the toast's card the page gets nothing.
        const QPoint onCard = toast->mapTo(m_window, toast->contentArea()->geometry().center());
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, onCard);
        // Still 2: the card took the click, and the toast stayed open.
        QCOMPARE(pageClicks.count(), 2);
        QVERIFY(!toast->isClosing());
    }

    void aClickOnTheTextKeepsTheToastAndCallsBack()
    {
        int clicks = 0;
        ToastOptions options = information(QStringLiteral("texte"));
        options.type = ToastType::Error;
        // The counter is captured by reference; it is declared before the toast and stays alive
        // for all the clicks below.
        options.onContentClicked = [&clicks]() {
            ++clicks;
        };
        ToastWidget* toast = m_host->showToast(options);
        QTest::mouseClick(toast->contentArea(), Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QVERIFY(!toast->isClosing());
        QCOMPARE(m_host->toasts().size(), 1);
        // The close button closes it and does not count as a click on the text.
        QSignalSpy dismissed(toast, &ToastWidget::dismissed);
        QTest::mouseClick(toast->closeButton(), Qt::LeftButton);
        // A single dismissal has been signalled, and the toast is out of the host's list, by the
        // time the click returns.
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(clicks, 1);
        QVERIFY(m_host->toasts().isEmpty());
    }

    // Each toast has its own timer. The 350 ms between the two leave room to see that the slow one
    // is still listed after the quick one has gone.
    void eachToastLeavesAtItsOwnTime()
    {
        ToastWidget* quick = m_host->showToast(information(QStringLiteral("vite"), 50));
        ToastWidget* slow = m_host->showToast(information(QStringLiteral("lent"), 400));
        // The guards turn null when the toasts are destroyed, so the test waits for real deletion
        // and not only for hiding. The raw pointer must not be followed afterwards.
        QPointer<ToastWidget> quickGuard = quick;
        QTRY_VERIFY(quickGuard.isNull());
        QCOMPARE(m_host->toasts(), QList<ToastWidget*>{slow});
        QPointer<ToastWidget> slowGuard = slow;
        QTRY_VERIFY(slowGuard.isNull());
        // The layer lets every click through again, from the turn that lays it out anew.
        QTRY_VERIFY(m_host->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // The button needs both a label and a callback. A label alone gives no button, since pressing
    // it could do nothing.
    void actionButtonOnlyWithLabelAndCallback()
    {
        int runs = 0;
        ToastOptions withAction = information(QStringLiteral("avec"));
        withAction.action = ToastAction{QStringLiteral("Voir"), [&runs]() {
                                            ++runs;
                                        }};
        ToastWidget* toast = m_host->showToast(withAction);
        QVERIFY(toast->actionButton());
        QCOMPARE(toast->actionButton()->text(), QStringLiteral("Voir"));
        QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
        QCOMPARE(runs, 1);

        ToastOptions labelOnly = information(QStringLiteral("sans"));
        labelOnly.action = ToastAction{QStringLiteral("Voir"), {}};
        QCOMPARE(m_host->showToast(labelOnly)->actionButton(), nullptr);
    }

    // A QLabel guesses the format by default and would render text that looks like HTML. Titles
    // and descriptions can hold arbitrary text, so their labels must be set to plain text and show
    // the tags as typed.
    void textIsNeverReadAsMarkup()
    {
        ToastOptions options = information(QStringLiteral("<b>gras</b>"));
        options.description = QStringLiteral("<img src=x>");
        ToastWidget* toast = m_host->showToast(options);
        const auto labels = toast->findChildren<QLabel*>();
        for (QLabel* label : labels) {
            // Labels are picked by object name; renaming either one would make the loop skip it
            // without failing.
            if (label->objectName() == QLatin1String("toastTitle") ||
                label->objectName() == QLatin1String("toastDescription")) {
                QCOMPARE(label->textFormat(), Qt::PlainText);
            }
        }
        QCOMPARE(toast->title(), QStringLiteral("<b>gras</b>"));
        QCOMPARE(toast->description(), QStringLiteral("<img src=x>"));
    }

    void thumbnailStates()
    {
        ToastOptions fromBytes = information(QStringLiteral("photo"));
        fromBytes.thumbnailData = pngBytes(Qt::red);
        ToastWidget* decoded = m_host->showToast(fromBytes);
        QVERIFY(decoded->thumbnail());
        // Data given with the options is decoded before showToast returns, so the state is already
        // final.
        QCOMPARE(decoded->thumbnail()->state(), ToastThumbnail::State::Loaded);
        QCOMPARE(decoded->thumbnail()->size(), QSize(48, 48));

        ToastOptions broken = information(QStringLiteral("cassée"));
        broken.thumbnailData = QByteArray("not a picture");
        // Unreadable data still gets a thumbnail widget, in the Failed state, instead of none.
        QCOMPARE(m_host->showToast(broken)->thumbnail()->state(), ToastThumbnail::State::Failed);

        ToastOptions pending = information(QStringLiteral("attente"));
        pending.thumbnailLoading = true;
        ToastWidget* loading = m_host->showToast(pending);
        QCOMPARE(loading->thumbnail()->state(), ToastThumbnail::State::Loading);
        // A pending thumbnail stays in Loading until a pixmap is set from outside, which moves it
        // to Loaded.
        loading->thumbnail()->setPixmap(QPixmap::fromImage(QImage::fromData(pngBytes(Qt::blue))));
        QCOMPARE(loading->thumbnail()->state(), ToastThumbnail::State::Loaded);

        // Without data or the loading flag, no thumbnail widget is made.
        QVERIFY(m_host->showToast(information(QStringLiteral("sans")))->thumbnail() == nullptr);
    }

    void staysAboveLaterSiblings()
    {
        // A new child goes to the end of children(), which is also the top of the stacking order,
        // so the overlay starts above the host. The host has to move itself back, both now and
        // after raise(). The cast gives QCOMPARE the same type on both sides.
        auto* overlay = new QWidget(m_window);
        overlay->setGeometry(m_window->rect());
        overlay->show();
        QTRY_COMPARE(m_window->children().last(), static_cast<QObject*>(m_host.data()));
        overlay->raise();
        QTRY_COMPARE(m_window->children().last(), static_cast<QObject*>(m_host.data()));
    }

    void snackBarBelowTheToastsAndReplaced()
    {
        ToastWidget* toast = m_host->showToast(information(QStringLiteral("toast")));
        const int toastBottom = toast->geometry().bottom();
        ToastSnackBar* bar = m_host->showSnackBar(QStringLiteral("un"), 60000);
        QCOMPARE(m_host->snackBar(), bar);
        QCOMPARE(bar->background(), QColor::fromRgb(0x42, 0x42, 0x42));
        // The toast's lower shadow margin may reach over the bar, so it is taken off before
        // comparing.
        QVERIFY(bar->geometry().top() > toast->geometry().bottom() - ToastWidget::kShadowMarginPx);
        // The bar takes the bottom place and pushes the toast up.
        QVERIFY(toast->geometry().bottom() < toastBottom);
        ToastSnackBar* next = m_host->showSnackBar(QStringLiteral("deux"), 50);
        // The replaced bar is closing but not yet destroyed, while snackBar() already returns the
        // new one.
        QVERIFY(bar->isClosing());
        QCOMPARE(m_host->snackBar(), next);
        QTRY_VERIFY(m_host->snackBar() == nullptr);
        // Once the second bar has run out its 50 ms, the toast returns to exactly the height it
        // had before.
        QTRY_COMPARE(toast->geometry().bottom(), toastBottom);
    }

    void insideTheRootViewAboveEveryLayer()
    {
        // MainApp brings its own host while the one from init() still exists, and instance() has
        // to return the newer one. The object lives on the stack, so it is gone before cleanup()
        // runs.
        MainApp root;
        root.resize(800, 600);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        ToastHost* host = root.findChild<ToastHost*>();
        QVERIFY(host);
        QCOMPARE(ToastHost::instance(), host);
        QCOMPARE(host->geometry(), root.rect());
        QCOMPARE(root.children().last(), static_cast<QObject*>(host));
        // A layer added later (or one that raises itself) still stays below the toasts.
        auto* overlay = new QWidget(&root);
        root.addOverlayLayer(overlay);
        QTRY_COMPARE(root.children().last(), static_cast<QObject*>(host));
        // The lookup from a widget inside the root view finds that view's host, not the one in
        // m_window.
        QCOMPARE(ToastHost::forWidget(root.navigator()), host);
    }

    // A burst keeps the newest five: the oldest leaves at once when a sixth comes.
    void aBurstKeepsTheNewestFive()
    {
        QList<QPointer<ToastWidget>> shown;
        // Shows two more than the limit, so with a limit of five, numbers 0 and 1 have to leave
        // and 2 to 6 remain.
        for (int i = 0; i < ToastHost::kMaxToasts + 2; ++i) {
            shown.append(m_host->showToast(information(QStringLiteral("toast %1").arg(i))));
        }
        QList<ToastWidget*> newest;
        for (qsizetype i = 2; i < shown.size(); ++i) {
            newest.append(shown.at(i).data());
        }
        QCOMPARE(m_host->toasts(), newest);
        // The surplus toasts are hidden at once but deleted later, so they can still be asked
        // here, before the event loop runs again.
        QVERIFY(!shown.at(0)->isVisible());
        QVERIFY(!shown.at(1)->isVisible());
        QTRY_VERIFY(shown.at(0).isNull() && shown.at(1).isNull());
        // The five left are stacked from the bottom, the newest lowest.
        for (qsizetype i = 1; i < newest.size(); ++i) {
            QVERIFY(newest.at(i - 1)->geometry().top() < newest.at(i)->geometry().top());
        }
        QVERIFY(newest.constLast()->geometry().bottom() > m_host->height() - 40);
    }

    // A toast or note destroyed by someone else: the host lays the others out again without
    // touching the one being destroyed.
    void aToastDestroyedElsewhereLeavesTheOthersInPlace()
    {
        ToastWidget* top = m_host->showToast(information(QStringLiteral("haut")));
        ToastWidget* bottom = m_host->showToast(information(QStringLiteral("bas")));
        m_host->showSnackBar(QStringLiteral("note"), 60000);
        const int topBefore = top->geometry().top();
        // Deletes the bar and the lower toast directly, without closing them through the host,
        // which must drop both pointers straight away.
        delete m_host->snackBar();
        delete bottom;
        QCOMPARE(m_host->toasts(), QList<ToastWidget*>{top});
        QCOMPARE(m_host->snackBar(), nullptr);
        // With the bar and the lower toast gone, the remaining one moves down on a later layout.
        QTRY_VERIFY(top->geometry().top() > topBefore);
        // A mask limits where a widget is drawn and receives the mouse. It has to follow the toast
        // to its new place, or the toast would be cut off.
        QVERIFY(m_host->mask().boundingRect().contains(top->geometry()));
    }

private:
    // Owns the button and the host as their parent.
    QWidget* m_window = nullptr;
    QPushButton* m_below = nullptr;
    // A guarded pointer, because the host dies with the window and not by a delete of its own.
    QPointer<ToastHost> m_host;
};

QTEST_MAIN(TestToastHost)
#include "tst_toast_host.moc"
