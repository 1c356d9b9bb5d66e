#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace orvanta {

// A modal sheet that rises from the bottom of the window of the widget it is opened for: a dark
// scrim over the window, and a panel with a drag handle over scrollable content. A click on the
// scrim, a drag of the panel downwards or Escape closes it; nothing else does. Each sheet is a
// layer of its own, so a later one lies on top of an earlier one.
class TestBottomSheet : public QWidget {
    Q_OBJECT
public:
    // Builds the sheet's content as a child of parent.
    using ContentBuilder = std::function<QWidget*(QWidget* parent)>;

    static constexpr int kMaxWidthPx = 640;
    static constexpr int kHandleAreaHeightPx = 28;

    // Opens a sheet over the window of context and answers it at once (null without context).
    static TestBottomSheet* open(QWidget* context, const QColor& background,
                                 const ContentBuilder& content);

    // The sheet's highest panel height over a window of that height: nine sixteenths of it.
    static int maxPanelHeightFor(int windowHeightPx);

    QWidget* panel() const { return m_panel; }
    QWidget* content() const { return m_content; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Closes and deletes the sheet.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TestBottomSheet(QWidget* window, const QColor& background);
    void place();

    QPointer<QWidget> m_window;
    QWidget* m_panel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    int m_dragStartY = -1;
    int m_dragOffsetPx = 0;
};

} // namespace orvanta
