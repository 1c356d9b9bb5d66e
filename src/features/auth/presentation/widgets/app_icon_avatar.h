#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace orvanta {

// A disc in the given colour holding the application icon cut to a circle.
class AppIconAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kIconResource = ":/icons/app-icon-transparent.png";

    AppIconAvatar(int radiusPx, const QColor& color, QWidget* parent);

    // False when the icon could not be loaded (the disc alone is drawn).
    bool hasIcon() const { return !m_icon.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radiusPx = 0;
    QColor m_color;
    QPixmap m_icon;
};

} // namespace orvanta
