#pragma once

#include "src/features/media/domain/entities/media_entity.h"

#include <QMimeData>

namespace orvanta {

// What a picture tile carries while it is dragged inside the application: the picture value
// itself (a drop within the process gets this very object back).
class MediaDragData : public QMimeData {
    Q_OBJECT
public:
    static inline const QString kMimeType = QStringLiteral("application/x-orvanta-media");

    explicit MediaDragData(MediaEntity media)
        : m_media(std::move(media))
    {
        setData(kMimeType, m_media.id.toUtf8());
    }

    const MediaEntity& media() const { return m_media; }

    // The picture a drag carries, or null when it carries none.
    static const MediaEntity* mediaOf(const QMimeData* data)
    {
        const auto* dragged = qobject_cast<const MediaDragData*>(data);
        return dragged ? &dragged->m_media : nullptr;
    }

private:
    MediaEntity m_media;
};

} // namespace orvanta
