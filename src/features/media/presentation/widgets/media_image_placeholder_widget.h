#pragma once

#include <QWidget>

namespace orvanta {

// What a picture shows while it loads: a grey fill with a progress ring in the middle.
class MediaImagePlaceholderWidget : public QWidget {
    Q_OBJECT
public:
    explicit MediaImagePlaceholderWidget(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvanta
