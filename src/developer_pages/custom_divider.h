#pragma once

#include <QWidget>

namespace orvanta {

// A short rule between groups of buttons: a horizontal line centred in a 48 x 24 px box, in the
// theme's primary colour at alpha 150.
class CustomDivider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidthPx = 48;
    static constexpr int kHeightPx = 24;
    static constexpr int kAlpha = 150;

    explicit CustomDivider(QWidget* parent);

    static QColor lineColor();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvanta
