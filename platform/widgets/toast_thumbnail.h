#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace orvanta {

// The picture square of a toast: 48 x 48, the picture scaled to cover and clipped to rounded
// corners; while it loads a light grey square with a small spinning ring stands in, and when
// it cannot be loaded the grey square shows a broken-picture sign.
class ToastThumbnail : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Loaded, Failed };

    static constexpr int kSizePx = 48;
    static constexpr int kCornerRadiusPx = 6;

    explicit ToastThumbnail(QWidget* parent);

    State state() const { return m_state; }
    const QPixmap& pixmap() const { return m_pixmap; }

    void setLoading();
    // An empty pixmap counts as a picture that could not be loaded.
    void setPixmap(const QPixmap& pixmap);
    // Decodes encoded picture bytes (JPEG, PNG, ...); undecodable bytes show the broken sign.
    void setImageData(const QByteArray& bytes);
    void setFailed();

    QSize sizeHint() const override { return {kSizePx, kSizePx}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setState(State state);

    State m_state = State::Loading;
    QPixmap m_pixmap;
    QTimer m_spinTimer;
    int m_spinAngleDeg = 0;
};

} // namespace orvanta
