#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

namespace orvanta {

class MediaImageErrorWidget;

// One picked local picture, decoded at the tile's size on a worker thread once the tile is
// first drawn, turned upright for Canon and Nikon pictures (EXIF orientation) and scaled to
// cover the tile. A grey tile with a ring while it loads; the error tile (whose details name the
// decoder's failure) when the file cannot be decoded.
class MassMediaImageWidget : public QWidget {
    Q_OBJECT
public:
    MassMediaImageWidget(QString path, QWidget* parent);

    const QString& path() const { return m_path; }
    bool isLoaded() const { return !m_image.isNull(); }
    const std::optional<QString>& error() const { return m_error; }
    // The error tile, while the file cannot be decoded.
    MediaImageErrorWidget* errorWidget() const { return m_errorWidget; }
    // Clockwise quarter turns applied to the decoded picture.
    int quarterTurns() const { return m_quarterTurns; }

    // The decoding of one file at a size that covers `targetPx`, turned upright.
    struct Decoded {
        QImage image;
        int quarterTurns = 0;
        std::optional<QString> error;
    };
    static Decoded decode(const QString& path, QSize targetPx);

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
    int m_quarterTurns = 0;
    std::optional<QString> m_error;
    MediaImageErrorWidget* m_errorWidget = nullptr;
    bool m_decoding = false;
};

} // namespace orvanta
