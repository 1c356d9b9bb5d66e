#pragma once

#include "platform/widgets/toast_widget.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace orvanta {

class ToastSnackBar;

// The transparent layer over the whole window that shows the toasts, stacked at the bottom
// centre (newest at the bottom), and the short floating notes below them. Clicks pass through
// to the pages everywhere except on the toasts themselves. Keeps itself above its siblings.
class ToastHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxToastWidthPx = 480;
    static constexpr int kSideMarginPx = 16;
    static constexpr int kBottomMarginPx = 18;
    static constexpr int kSpacingPx = 2; // between the shadow margins of two toasts
    // A burst of notifications keeps only the newest ones: the oldest leaves at once when one
    // more comes.
    static constexpr int kMaxToasts = 5;

    explicit ToastHost(QWidget* parent);
    ~ToastHost() override;

    // The most recently created host that still exists; null when there is none.
    static ToastHost* instance();
    // The host of the window that holds context, else instance().
    static ToastHost* forWidget(QWidget* context);

    ToastWidget* showToast(ToastOptions options);
    // A new note replaces the one shown.
    ToastSnackBar* showSnackBar(const QString& text, int durationMs,
                                const QColor& background = QColor::fromRgb(0x42, 0x42, 0x42));

    // Every toast and the note leave at once, without their fade; their actions no longer run.
    void dismissAll();

    // The toasts shown and not leaving, oldest first (at most kMaxToasts).
    QList<ToastWidget*> toasts() const;
    ToastSnackBar* snackBar() const;

Q_SIGNALS:
    void toastShown(orvanta::ToastWidget* toast);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    // Lays out in a later turn: never while a child is being destroyed.
    void relayoutLater();
    void forget();
    void updateInputRegion();
    void raiseLater();
    void watchSibling(QObject* child);

    QList<QPointer<ToastWidget>> m_toasts;
    QPointer<ToastSnackBar> m_snackBar;
    bool m_raisePending = false;
    bool m_relayoutPending = false;
};

} // namespace orvanta
