#pragma once

#include "src/features/media/mass_import/domain/entities/mass_media_entity.h"

#include <QWidget>

#include <functional>

class QMenu;

namespace orvanta {

class MassMediaImageWidget;
class ScrimDialog;

// One picked picture in a group card: the picture, its time, whether it is a split picture
// (a triangle in the corner) and whether it is selected (dimmed, green border and tick). A
// click selects or unselects it; a right click or a long press opens the split menu.
class MassMediaWidget : public QWidget {
    Q_OBJECT
public:
    using TapAction = std::function<void(const MassMediaEntity& media)>;
    using SplitAction = std::function<void(const MassMediaEntity& media, bool isSplit)>;

    MassMediaWidget(MassMediaEntity media, bool isSelected, TapAction onTap,
                    SplitAction onSplitChanged, QWidget* parent);

    const MassMediaEntity& media() const { return m_media; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    MassMediaImageWidget* imageWidget() const { return m_image; }
    // The layer above the picture that takes the pointer.
    QWidget* pointerLayer() const { return m_overlay; }
    // The height of the time strip along the bottom edge.
    static constexpr int kTimeStripPx = 22;

    // The context menu at a point of the screen; the choice is acted on when it is made.
    QMenu* openContextMenu(const QPoint& globalPos);
    // "Infos" over the window.
    ScrimDialog* showInfoDialog();

    static QString timeLabel(const QDateTime& date);
    static QString infoDateLabel(const QDateTime& date);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTap(const QPoint& pos);

    MassMediaEntity m_media;
    bool m_isSelected = false;
    TapAction m_onTap;
    SplitAction m_onSplitChanged;
    MassMediaImageWidget* m_image = nullptr;
    QWidget* m_overlay = nullptr;
    QTimer* m_longPress = nullptr;
    QPoint m_pressGlobalPos;
};

} // namespace orvanta
