#pragma once

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace orvanta {

// A short floating note at the bottom of the window (dark card, white text) that leaves by
// itself after its duration.
class ToastSnackBar : public QWidget {
    Q_OBJECT
public:
    static QColor defaultBackground() { return QColor::fromRgb(0x42, 0x42, 0x42); } // grey 800

    ToastSnackBar(const QString& text, int durationMs, const QColor& background, QWidget* parent);

    QString text() const;
    int durationMs() const { return m_durationMs; }
    QColor background() const { return m_background; }
    bool isClosing() const { return m_closing; }

    void start();
    void close();

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label = nullptr;
    int m_durationMs = 0;
    QColor m_background;
    QTimer m_timer;
    bool m_closing = false;
};

} // namespace orvanta
