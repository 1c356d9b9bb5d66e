#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>

class QVariantAnimation;

namespace orvanta {

// A square 40 x 40 icon button with corners rounded to 12, flat in every state, its icon in one
// fixed blue and its tooltip on hover. Hover and press tints change over 200 ms.
class RoundedIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSizePx = 40;
    static constexpr int kCornerRadiusPx = 12;
    static constexpr int kIconSizePx = 24;
    static constexpr int kStateAnimationMs = 200;
    static QColor iconColor() { return QColor::fromRgba(0xFF2196F3); } // blue

    // icon: a Material Design icon name ("sort", "add", ...).
    RoundedIconButton(const QString& icon, const QString& tooltip, std::function<void()> onPressed,
                      QWidget* parent);

    const QString& iconName() const { return m_iconName; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void animateTo(qreal overlay);

    QString m_iconName;
    std::function<void()> m_onPressed;
    QVariantAnimation* m_animation = nullptr;
    qreal m_overlay = 0.0;
};

} // namespace orvanta
