#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace orvanta {

class MediaImageErrorWidget;

// One picked local picture, decoded at the tile's size on a worker thread once the tile is
// first drawn, shown upright by its EXIF orientation whatever camera made it, and scaled to
// cover the tile. A grey tile with a ring while it loads; the error tile (whose details name the
// decoder's failure, or "Image trop grande (L x H)" for a picture too large to decode) when the
// file cannot be decoded.
class MassMediaImageWidget : public QWidget {
    Q_OBJECT
public:
    MassMediaImageWidget(QString path, QWidget* parent);

    const QString& path() const { return m_path; }
    bool isLoaded() const { return !m_image.isNull(); }
    const std::optional<QString>& error() const { return m_error; }
    // The error tile, while the file cannot be decoded.
    MediaImageErrorWidget* errorWidget() const { return m_errorWidget; }
    // The EXIF orientation (1 to 8) the decoded picture was turned upright by.
    int orientation() const { return m_orientation; }

    // The decoding of one file at a size that covers `targetPx`, upright.
    struct Decoded {
        QImage image;
        int orientation = 1;
        std::optional<QString> error;
    };
    static Decoded decode(const QString& path, QSize targetPx);
    // The stored picture turned and mirrored as its EXIF orientation says it is shown.
    static QImage upright(const QImage& stored, int orientation);
    // Whether that orientation stores the picture's width as its height.
    static bool swapsSides(int orientation);

Q_SIGNALS:
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startDecoding();
    void showError(const std::optional<QString>& error);

    QString m_path;
    QImage m_image;
    QSize m_decodedForPx;
    int m_orientation = 1;
    std::optional<QString> m_error;
    MediaImageErrorWidget* m_errorWidget = nullptr;
    bool m_decoding = false;
};

} // namespace orvanta
