#pragma once

#include "src/developer_pages/test_list_row.h"
#include "src/developer_pages/test_userstory.h"
#include "src/features/home/presentation/widgets/titled_page.h"
#include "src/features/media/domain/entities/media_entity.h"

#include <QCoroTask>
#include <QList>

namespace orvanta {

class TestPageColumn;

// One picture of "Get Medias": its thumbnail (a click shows the full picture on a sheet), its
// name, its date ("dd/MM/yyyy – HH:mm") and its size in MB.
class MediaEntityTestWidget : public TestListRow {
    Q_OBJECT
public:
    static constexpr int kThumbnailPx = 56;

    MediaEntityTestWidget(const MediaEntity& media, const QString& thumbnailUrl,
                          const QString& rawUrl, QWidget* parent);

    static TestListRowTexts textsFor(const MediaEntity& media);
    QWidget* thumbnail() const { return m_thumbnail; }
    // The sheet with the full picture, three quarters of the sheet's height.
    void showFullPicture();

private:
    QString m_rawUrl;
    QWidget* m_thumbnail = nullptr;
};

// Lists the pictures of the fixed test patient "patient_test", titled "Media tests".
class PageTestMedia : public TitledPage {
    Q_OBJECT
public:
    static inline const QString kTestPatientId = QStringLiteral("patient_test");

    explicit PageTestMedia(QWidget* parent);

    TestPageColumn* column() const { return m_column; }

    QCoro::Task<> onGetMediasClicked();

private:
    TestPageColumn* m_column = nullptr;
};

} // namespace orvanta
