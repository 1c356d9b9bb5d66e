#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvanta {

class AppSupportMoreMenuButton;

// The scaffold the access gate pages share, opaque over the whole window: a transparent app bar
// without title whose only action is the support menu, and a centred, scrollable column at most
// 420 px wide and 24 px from the edges: the 88 px icon, the title, the message and the page's
// buttons.
class AccessGatePageFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidthPx = 420;
    static constexpr int kContentPaddingPx = 24;
    static constexpr int kIconSizePx = 88;
    static constexpr int kAppBarHeightPx = 56;

    explicit AccessGatePageFrame(QWidget* parent);

    void setIcon(const QString& iconName, const QColor& color);
    void setTitle(const QString& title);
    void setMessage(const QString& message);
    // The widget under the message where the page puts its buttons (24 px below the message).
    QWidget* buttonArea() const { return m_buttonArea; }

    QLabel* iconLabel() const { return m_iconLabel; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* messageLabel() const { return m_messageLabel; }
    AppSupportMoreMenuButton* supportMenuButton() const { return m_supportMenuButton; }

    // The buttons of the pages.
    enum class ButtonStyle { Filled, Tonal, Text, TextMuted };
    static QPushButton* createButton(QWidget* parent, const QString& text, ButtonStyle style,
                                     const QString& iconName = {});
    static void setButtonStyle(QPushButton* button, ButtonStyle style);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The column is as wide as the body allows, at most kMaxContentWidthPx.
    void updateColumnWidth();

    QWidget* m_column = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_messageLabel = nullptr;
    QWidget* m_buttonArea = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    AppSupportMoreMenuButton* m_supportMenuButton = nullptr;
};

} // namespace orvanta
