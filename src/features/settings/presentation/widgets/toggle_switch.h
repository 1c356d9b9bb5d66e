#pragma once

#include <QAbstractButton>

class QLabel;

namespace orvanta {

// An on/off switch: a rounded track with a round thumb, in the primary colour when on.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One line of a switch: its text on the left, the switch at the far end. A click anywhere on the
// line flips it.
class SwitchLine : public QWidget {
    Q_OBJECT
public:
    SwitchLine(const QString& text, QWidget* parent);

    QString text() const;
    bool isChecked() const;
    // Shows a value without telling anybody.
    void setCheckedSilently(bool checked);
    ToggleSwitch* toggle() const { return m_switch; }

Q_SIGNALS:
    // The user flipped the switch.
    void toggled(bool checked);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_label = nullptr;
    ToggleSwitch* m_switch = nullptr;
};

} // namespace orvanta
