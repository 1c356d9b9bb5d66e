#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace orvanta {

// A filled circle with one bold white initial in its centre.
class PatientAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadiusPx = 28;

    explicit PatientAvatar(QWidget* parent);

    void setAvatar(const QColor& color, const QString& initial);
    const QColor& color() const { return m_color; }
    const QString& initial() const { return m_initial; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QString m_initial;
};

} // namespace orvanta
