#pragma once

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace orvanta {

// A short floating note at the bottom of the window (dark card, white text) that leaves by
// itself after its duration, or stays until it is replaced, its action is used or its close
// button (shown only on a note that stays) is pressed. It is as tall as its text needs.
class ToastSnackBar : public QWidget {
    Q_OBJECT
public:
    // A duration that keeps the note until it is replaced or its action is used.
    static constexpr int kUntilDismissed = -1;
    static QColor defaultBackground() { return QColor::fromRgb(0x42, 0x42, 0x42); } // grey 800

    ToastSnackBar(const QString& text, int durationMs, const QColor& background, QWidget* parent);

    QString text() const;
    int durationMs() const { return m_durationMs; }
    QColor background() const { return m_background; }
    bool isClosing() const { return m_closing; }
    // A text button at the end of the note; pressing it closes the note, then calls onPressed.
    void setAction(const QString& label, std::function<void()> onPressed);
    QPushButton* actionButton() const { return m_action; }
    // The close button of a note that stays until dismissed; null otherwise.
    QPushButton* closeButton() const { return m_closeButton; }

    void start();
    void close();

Q_SIGNALS:
    void dismissed();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QPushButton* m_action = nullptr;
    QPushButton* m_closeButton = nullptr;
    int m_durationMs = 0;
    QColor m_background;
    QTimer m_timer;
    bool m_closing = false;
};

} // namespace orvanta
