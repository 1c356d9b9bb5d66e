#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPainter;
class QPushButton;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace orvanta {

class ToastThumbnail;

// The two looks of a toast: error (red, filled: coloured card, white text) and information
// (white card, on-surface text, primary accent).
enum class ToastType { Error, Information };

struct ToastAction {
    QString label;
    std::function<void()> onPressed;
};

struct ToastOptions {
    ToastType type = ToastType::Information;
    // First line, large and semi-bold; may be empty.
    QString title;
    // Second line, small; may be empty.
    QString description;
    int durationMs = 4000;
    // A button after the text; shown only when it has both a label and a callback.
    std::optional<ToastAction> action;
    // Called on a click on the text area (not on the buttons); the toast stays.
    std::function<void()> onContentClicked;
    // Replaces the type's own sign when not null (24 px).
    QIcon icon;
    // A 48 px picture in place of the sign: a picture, encoded picture bytes, or one still
    // loading (set it later through ToastWidget::thumbnail()).
    std::optional<QPixmap> thumbnail;
    QByteArray thumbnailData;
    bool thumbnailLoading = false;
};

// One toast: rounded card (radius 8), sign or picture, text, optional action, close button.
// It leaves at the end of its duration or on its close button; a click elsewhere keeps it.
class ToastWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCornerRadiusPx = 8;
    // Room around the card for its shadow.
    static constexpr int kShadowMarginPx = 6;

    ToastWidget(ToastOptions options, QWidget* parent);
    ~ToastWidget() override;

    const ToastOptions& options() const { return m_options; }
    ToastType type() const { return m_options.type; }
    QString title() const;
    QString description() const;
    bool isClosing() const { return m_closing; }

    QToolButton* closeButton() const { return m_closeButton; }
    QPushButton* actionButton() const { return m_actionButton; }
    QWidget* contentArea() const { return m_content; }
    // The picture square, or null for a toast without one.
    ToastThumbnail* thumbnail() const { return m_thumbnail; }

    static QColor cardColor(ToastType type);
    static QColor textColor(ToastType type);
    static QColor accentColor(ToastType type);

    // Starts the duration and the fade-in; the host calls it once the toast is placed.
    void start();
    // Fades out and deletes itself; emits dismissed() first.
    void close();
    // The same without the fade: hidden now, deleted in the next turn of the event loop.
    void closeAtOnce();

    static void setAnimationsEnabled(bool enabled);

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool inContent(const QPoint& position) const;
    void paintBackground(QPainter& painter) const;

    ToastOptions m_options;
    QWidget* m_content = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLabel* m_iconLabel = nullptr;
    ToastThumbnail* m_thumbnail = nullptr;
    QPushButton* m_actionButton = nullptr;
    QToolButton* m_closeButton = nullptr;
    QTimer m_durationTimer;
    QGraphicsOpacityEffect* m_opacity = nullptr;
    QPointer<QVariantAnimation> m_fade;
    bool m_pressedInContent = false;
    bool m_closing = false;
    // The card and its shadow, drawn once for the toast's size: the fades repaint the toast at
    // every step.
    QPixmap m_background;
};

} // namespace orvanta
