#pragma once

#include <QScrollArea>
#include <QString>

#include <functional>

class QPushButton;
class QVBoxLayout;

namespace orvanta {

// The body of a developer test page: one scrollable column of headings and buttons, left
// aligned. Every button stays enabled; a press runs its action again each time.
class TestPageColumn : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kButtonSpacingPx = 8;
    static constexpr int kGroupSpacingPx = 24;

    explicit TestPageColumn(QWidget* parent);

    // A heading in the large headline style.
    void addHeading(const QString& text);
    QPushButton* addButton(const QString& text, std::function<void()> onPressed);
    void addWidget(QWidget* widget);
    // Space before the next item, instead of the usual 8 px.
    void addSpacing(int px);
    // The button with that text (the first one from the top), or null.
    QPushButton* button(const QString& text) const;
    // Every button with that text, from the top.
    QList<QPushButton*> buttons(const QString& text) const;

private:
    void addItem(QWidget* item);

    QWidget* m_inner = nullptr;
    QVBoxLayout* m_layout = nullptr;
    int m_pendingSpacingPx = 0;
    bool m_first = true;
};

} // namespace orvanta
