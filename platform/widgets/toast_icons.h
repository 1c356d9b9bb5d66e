#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace orvanta {

// The signs drawn on toasts, painted at the screen's pixel ratio so they stay sharp.
class ToastIcons {
public:
    // The error sign (a disc with an exclamation mark) or the information sign (a disc with an
    // "i"), sizePx square, in the given colour with the mark cut out in markColor.
    static QPixmap errorSign(int sizePx, const QColor& color, const QColor& markColor,
                             qreal devicePixelRatio);
    static QPixmap informationSign(int sizePx, const QColor& color, const QColor& markColor,
                                   qreal devicePixelRatio);
    // A thin cross for the close button.
    static QIcon closeIcon(int sizePx, const QColor& color, qreal devicePixelRatio);
};

} // namespace orvanta
