/*
 * Checks what the drop zone around the media list does with dragged data. Data is first reduced to
 * the paths of local files, which decides whether a drag is accepted and the overlay shown; on a
 * drop the paths are then split by extension. Every test gets a new window holding the zone and a
 * toast host, so that refused files can be seen as toasts. Drag events go through the application,
 * while drops are handed directly to the zone's handler.
 */
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_widget.h"
#include "src/features/media/presentation/media_list/widgets/media_list_drop_zone.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>

using namespace orvanta;

namespace {
PatientEntity patient()
{
    return PatientEntity{QStringLiteral("p1"), QStringLiteral("Anne"), QStringLiteral("Dupont"),
                         QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc())};
}

// Drops reach the zone as they do from a drag of the desktop.
class DroppableZone : public MediaListDropZone {
public:
    using MediaListDropZone::MediaListDropZone;
    // dropEvent() is protected; this opens it to the tests.
    void drop(QDropEvent* event) { dropEvent(event); }
};

// An empty argument leaves its format out of the data altogether. The caller must keep the result
// alive as long as the events built on it, as they hold only a plain pointer.
std::unique_ptr<QMimeData> mimeWith(const QList<QUrl>& urls, const QString& text = {})
{
    auto data = std::make_unique<QMimeData>();
    if (!urls.isEmpty()) {
        data->setUrls(urls);
    }
    if (!text.isEmpty()) {
        data->setText(text);
    }
    return data;
}
} // namespace

class TestMediaListDropZone : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ToastWidget::setAnimationsEnabled(false); }

    // Runs before each test, so no toast or drag state carries over from the one before.
    void init()
    {
        m_window = new QWidget();
        m_window->resize(900, 600);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_zone = new DroppableZone(new QWidget(), patient(), m_window);
        layout->addWidget(m_zone);
        m_host = new ToastHost(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // The zone and the toast host are children of the window and go with it; their pointers are
    // stale until the next init().
    void cleanup() { delete m_window; }

    void takesLocalFilesOnly_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("paths");
        // A path given as plain text is not taken as a file; only URLs count.
        QTest::newRow("text only")
            << QList<QUrl>() << QStringLiteral("/home/a.jpg") << QStringList();
        QTest::newRow("web address") << QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1/a.jpg"))}
                                     << QString() << QStringList();
        // The web address is dropped and the order of the rest kept. The PNG stays, because this
        // step looks at where a file is and not at its type.
        QTest::newRow("local files among others")
            << QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1/x.jpg")),
                           QUrl::fromLocalFile(QStringLiteral("/data/b.jpg")),
                           QUrl::fromLocalFile(QStringLiteral("/data/c.png"))}
            << QStringLiteral("b") << QStringList{"/data/b.jpg", "/data/c.png"};
    }

    // A drag that carries no local file is refused and never shows the target; one that does
    // shows it until it leaves.
    void takesLocalFilesOnly()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(QStringList, paths);
        const auto data = mimeWith(urls, text);
        QCOMPARE(MediaListDropZone::localFilePaths(data.get()), paths);

        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(m_zone, &enter);
        // One local file is enough for the whole drag to be accepted, even with web addresses
        // beside it.
        QCOMPARE(enter.isAccepted(), !paths.isEmpty());
        QCOMPARE(m_zone->isDragging(), !paths.isEmpty());
        QCOMPARE(m_zone->overlay()->isVisible(), !paths.isEmpty());
        if (!paths.isEmpty()) {
            // While shown, the overlay covers the zone completely.
            QCOMPARE(m_zone->overlay()->geometry(), m_zone->rect());
        }
        QDragLeaveEvent leave;
        QApplication::sendEvent(m_zone, &leave);
        QVERIFY(!m_zone->isDragging());
        QVERIFY(!m_zone->overlay()->isVisible());
    }

    // A drop of anything but local files changes nothing and shows nothing.
    void dropWithoutLocalFilesDoesNothing()
    {
        QSignalSpy handled(m_zone, &MediaListDropZone::dropHandled);
        const auto data = mimeWith({QUrl(QStringLiteral("http://127.0.0.1/a.jpg"))});
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        m_zone->drop(&drop);
        // The refused event, the missing signal and the empty toast list together show that the
        // drop ended before any file was handled.
        QVERIFY(!drop.isAccepted());
        QCOMPARE(handled.size(), 0);
        QVERIFY(m_host->toasts().isEmpty());
    }

    void sortsByExtension()
    {
        // Case is ignored, so .JPEG and .Jpg are accepted, while a file without an extension is
        // rejected. Both lists keep the order of the input.
        const auto sorted = MediaListDropZone::sortPaths(
            {"/d/a.JPEG", "/d/b.png", "/d/c.jpg", "/d/no_extension", "/d/e.Jpg"});
        QCOMPARE(sorted.accepted, QStringList({"/d/a.JPEG", "/d/c.jpg", "/d/e.Jpg"}));
        QCOMPARE(sorted.rejected, QStringList({"/d/b.png", "/d/no_extension"}));
    }

    void onlyRejectedFilesShowAToast()
    {
        QSignalSpy handled(m_zone, &MediaListDropZone::dropHandled);
        // Both files are local, so the drop is taken, but neither extension is accepted. The two
        // rejections give one toast, not one each.
        const auto data = mimeWith({QUrl::fromLocalFile(QStringLiteral("/d/b.png")),
                                    QUrl::fromLocalFile(QStringLiteral("/d/c.gif"))});
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        m_zone->drop(&drop);
        // Handling may end after the drop handler has returned, so the signal is awaited before
        // the toasts are examined.
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(m_host->toasts().size(), 1);
        QCOMPARE(m_host->toasts().first()->title(), MediaListDropZone::kNothingValid);
        QVERIFY(!m_zone->isDragging());
    }

private:
    // Owns the other two through Qt's parent relation, so it is the only one deleted.
    QWidget* m_window = nullptr;
    DroppableZone* m_zone = nullptr;
    ToastHost* m_host = nullptr;
};

QTEST_MAIN(TestMediaListDropZone)
#include "tst_media_list_drop_zone.moc"
