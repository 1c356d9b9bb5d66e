#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "platform/image/scaled_picture_decoder.h"

class QGraphicsOpacityEffect;
class QPushButton;
class QVariantAnimation;

namespace orvanta {

class MediaThumbnailWidget;
class ZoomableImageView;

// One picture of the comparison: its preview, contained, in a viewer of its own (zoom and pan);
// the thumbnail under a dark veil with a progress ring while the preview loads, or with an
// error icon when it fails. The pointer over the picture brings up "Retouche", which retouches
// the picture for this comparison only: the retouched picture replaces the preview here and
// goes nowhere else.
class ComparisonImageWidget : public QWidget {
    Q_OBJECT
public:
    enum class PreviewState { Loading, Loaded, Failed };
    static constexpr int kPreviewFadeMs = 100;
    static constexpr int kButtonSlideMs = 300;
    static constexpr int kButtonSlidePx = 24;
    static constexpr int kButtonBottomGapPx = 16;

    ComparisonImageWidget(QString thumbnailUrl, QString previewUrl, bool hideControls,
                          QWidget* parent);

    // While the page is captured: no retouch button can appear.
    void setHideControls(bool hide);
    bool hidesControls() const { return m_hideControls; }
    bool isHovered() const { return m_hovered; }
    PreviewState previewState() const { return m_previewState; }
    const std::optional<QByteArray>& editedPicture() const { return m_edited; }
    ZoomableImageView* viewer() const { return m_viewer; }
    QPushButton* retouchButton() const { return m_retouch; }
    MediaThumbnailWidget* thumbnail() const { return m_thumbnail; }

    // What "Retouche" does: the editor on the retouched picture, else on the preview's bytes.
    QCoro::Task<> openEditor();

Q_SIGNALS:
    void previewStateChanged(PreviewState state);
    // Given a size of its own by its layout (or by hand): the size it shows its picture at.
    void placed();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QCoro::Task<> loadPreview(QPointer<ComparisonImageWidget> self, QString url);
    // The picture to show decoded for the widget's place at a zoom, on a worker, once the
    // widget has its size: the retouched bytes when given, else the stored preview; a null
    // picture when it cannot be had.
    static QCoro::Task<ScaledPicture> decodeShown(QPointer<ComparisonImageWidget> self,
                                                  std::optional<QByteArray> edited, QString url,
                                                  double scale);
    // Decodes the picture shown again for the largest zoom, once it is shown larger than
    // decoded.
    static QCoro::Task<> sharpenPicture(QPointer<ComparisonImageWidget> self);
    // Shows a retouched picture, decoded at the size shown.
    static QCoro::Task<> showEdited(QPointer<ComparisonImageWidget> self, QByteArray edited);
    // Whether it has been given its size yet; before that, nothing is decoded for it.
    bool isPlaced() const;
    // The device pixels the preview is decoded to cover at a zoom.
    QSize previewBoxPx(double scale) const;
    static QCoro::Task<QByteArray> loadPreviewBytes(QString url);
    void showPicture(bool fade);
    void setPreviewState(PreviewState state);
    void setHovered(bool hovered);
    void placeButton();

    QString m_thumbnailUrl;
    QString m_previewUrl;
    bool m_hideControls = false;
    bool m_hovered = false;
    PreviewState m_previewState = PreviewState::Loading;
    std::optional<QByteArray> m_edited;
    bool m_sharpening = false;

    MediaThumbnailWidget* m_thumbnail = nullptr;
    QWidget* m_veil = nullptr;
    ZoomableImageView* m_viewer = nullptr;
    QGraphicsOpacityEffect* m_viewerOpacity = nullptr;
    QPushButton* m_retouch = nullptr;
    QGraphicsOpacityEffect* m_retouchOpacity = nullptr;
    QVariantAnimation* m_retouchAnimation = nullptr;
    qreal m_retouchShown = 0.0;
};

} // namespace orvanta
