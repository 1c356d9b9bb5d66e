/*
 * Loads the pictures of the test patient for the current user and shows them as rows on a sheet.
 * The click handler fetches the list, works out both URLs of each picture and makes one builder
 * per row; the rows themselves are created when the builders are called with a parent. A click on
 * a row's thumbnail opens a second sheet with the picture from the raw URL.
 */
#include "src/developer_pages/page_test_media.h"

#include "platform/async/fire_and_forget.h"
#include "src/core/di/service_locator.h"
#include "src/developer_pages/test_formatters.h"
#include "src/developer_pages/test_page_column.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/media/domain/usecases/get_medias_use_case.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"

#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {
// A thumbnail that answers a click.
class ClickableThumbnail : public QWidget {
public:
    ClickableThumbnail(const QString& url, std::function<void()> onClick, QWidget* parent)
        : QWidget(parent)
        , m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("MediaTestThumbnail"));
        setFixedSize(MediaEntityTestWidget::kThumbnailPx, MediaEntityTestWidget::kThumbnailPx);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* picture = new MediaThumbnailWidget(url, this, MediaThumbnailWidget::Fit::Cover, 4);
        // The picture fills the whole widget and would be the target of the mouse events; this
        // lets them through to mouseReleaseEvent() below.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        layout->addWidget(picture);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Reacts on release and only inside the widget, so a press can be called off by dragging
        // away. With 56 pixels a side, (55, 55) still counts and (60, 10) does not.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onClick();
        }
    }

private:
    std::function<void()> m_onClick;
};

// What one row needs, gathered in a value that its builder can capture by copy.
struct ShownMedia {
    MediaEntity media;
    QString thumbnailUrl;
    QString rawUrl;
};
} // namespace

MediaEntityTestWidget::MediaEntityTestWidget(const MediaEntity& media, const QString& thumbnailUrl,
                                             const QString& rawUrl, QWidget* parent)
    : TestListRow(textsFor(media), TestListRowStyle{}, parent)
    , m_rawUrl(rawUrl)
{
    setObjectName(QStringLiteral("MediaEntityTestWidget"));
    // The callback is stored in the child widget; the QPointer makes it do nothing once the row is
    // gone.
    QPointer<MediaEntityTestWidget> self(this);
    m_thumbnail = new ClickableThumbnail(
        thumbnailUrl,
        [self]() {
            if (self) {
                self->showFullPicture();
            }
        },
        this);
    setLeadingWidget(m_thumbnail);
}

TestListRowTexts MediaEntityTestWidget::textsFor(const MediaEntity& media)
{
    // The third text is left empty; the size goes in the fourth.
    return {media.name, TestFormatters::listDate(media.lastModifiedDate), QString(),
            TestFormatters::megabytes(media.size)};
}

void MediaEntityTestWidget::showFullPicture()
{
    // Copied to a local so that the builder captures the URL and the height by value and does not
    // depend on this row still existing.
    const QString url = m_rawUrl;
    const int windowHeight = window()->height();
    TestUserstory::showInfo(this, [url, windowHeight](QWidget* parent) {
        auto* picture =
            new MediaThumbnailWidget(url, parent, MediaThumbnailWidget::Fit::Contain, 0);
        picture->setObjectName(QStringLiteral("MediaTestFullPicture"));
        // Multiplies before dividing, since 3 / 4 alone would be 0 in integers. A maximum panel
        // height of 601 gives 1803 / 4 = 450.
        picture->setFixedHeight(TestBottomSheet::maxPanelHeightFor(windowHeight) * 3 / 4);
        return picture;
    });
}

PageTestMedia::PageTestMedia(QWidget* parent)
    : TitledPage(QStringLiteral("Media tests"), parent)
{
    setObjectName(QStringLiteral("PageTestMedia"));
    m_column = new TestPageColumn(this);
    setBody(m_column);
    m_column->addHeading(QStringLiteral("Userstory"));
    m_column->addButton(QStringLiteral("Get Medias"),
                        [this]() { fireAndForget(onGetMediasClicked()); });
}

QCoro::Task<> PageTestMedia::onGetMediasClicked()
{
    QPointer<QWidget> self(this);
    TestUserstory::Outcome outcome;
    try {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        const std::shared_ptr<GetMediasUseCase> useCase = sl().get<GetMediasUseCase>();
        QCoro::Task<QList<MediaEntity>> load = useCase->forPatient(kTestPatientId, userId);
        const QList<MediaEntity> medias = co_await std::move(load);
        // No pictures is an answer, not a failure, and gets a text of its own.
        if (medias.isEmpty()) {
            outcome.content = TestUserstory::text(QStringLiteral("No media found"));
        } else {
            const std::shared_ptr<GetMediaUrlUseCase> urls = sl().get<GetMediaUrlUseCase>();
            QList<TestUserstory::ContentBuilder> rows;
            // The URLs are worked out here, inside the try, and the content is set after the loop.
            // If one URL throws, the error is shown and no partial list.
            for (const MediaEntity& media : medias) {
                const ShownMedia shown{media, urls->getThumbnailUrl(media, kTestPatientId, userId),
                                       urls->getRawUrl(media, kTestPatientId, userId)};
                // Captures a copy because medias is gone by the time a later call of the builder
                // could read it.
                rows.append([shown](QWidget* parent) {
                    return new MediaEntityTestWidget(shown.media, shown.thumbnailUrl, shown.rawUrl,
                                                     parent);
                });
            }
            outcome.content = TestUserstory::column(std::move(rows));
        }
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    TestUserstory::present(self, outcome);
}

} // namespace orvanta
