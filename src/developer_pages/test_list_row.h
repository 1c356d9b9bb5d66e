#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace orvanta {

// What one row of a test page's result shows; an empty leading or trailing text shows nothing.
struct TestListRowTexts {
    QString title;
    QString subtitle;
    QString leading;
    QString trailing;

    bool operator==(const TestListRowTexts&) const = default;
};

struct TestListRowStyle {
    bool titleSelectable = false;
    bool subtitleSelectable = false;
    int subtitlePx = 14;
    int trailingPx = 14;
};

// One list row of a result: an optional leading part, the title in bold over the subtitle, and
// an optional trailing text.
class TestListRow : public QWidget {
    Q_OBJECT
public:
    TestListRow(const TestListRowTexts& texts, const TestListRowStyle& style, QWidget* parent);

    const TestListRowTexts& texts() const { return m_texts; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* trailingLabel() const { return m_trailing; }
    // Puts a view (a child of this row) before the texts, in place of the leading text.
    void setLeadingWidget(QWidget* leading);

private:
    TestListRowTexts m_texts;
    QHBoxLayout* m_layout = nullptr;
    QLabel* m_leading = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_trailing = nullptr;
};

} // namespace orvanta
