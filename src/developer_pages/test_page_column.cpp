/*
 * Stacks headings, buttons and other widgets from top to bottom in a scrollable column. They all
 * go through addItem, which puts a gap before each item except the first and appends it to one
 * layout. addSpacing does not touch the layout: it leaves a pending gap that the next addItem uses
 * up. The button lookups read the layout back, so no separate list has to be kept in step.
 */
#include "src/developer_pages/test_page_column.h"

#include "platform/widgets/wheel_scrolls_page.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

TestPageColumn::TestPageColumn(QWidget* parent)
    : QScrollArea(parent)
{
    letWheelScrollPage(this);
    setObjectName(QStringLiteral("TestPageColumn"));
    setFrameShape(QFrame::NoFrame);
    // Lets the scroll area resize m_inner with its viewport; otherwise the inner widget would keep
    // its own size.
    setWidgetResizable(true);
    m_inner = new QWidget(this);
    m_inner->setObjectName(QStringLiteral("TestPageColumnInner"));
    m_layout = new QVBoxLayout(m_inner);
    m_layout->setContentsMargins(24, 24, 24, 24);
    // Gaps come from addItem alone; a layout spacing would be added on top of them.
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setWidget(m_inner);
    m_inner->setStyleSheet(QStringLiteral(
        "QPushButton#TestPageButton { background: #E8F0F8; color: #1565A0; border: none; "
        "border-radius: 20px; padding: 10px 24px; font-size: 14px; font-weight: 600; }"
        " QPushButton#TestPageButton:hover { background: #D6E4F2; }"
        " QPushButton#TestPageButton:pressed { background: #C4D8EC; }"));
}

void TestPageColumn::addItem(QWidget* item)
{
    // The pending gap replaces the usual one instead of adding to it: after addSpacing(24) the
    // next item gets 24 px and the one after it 8 px again. A value of 0 or less counts as no
    // request, and a gap asked for before the first item is dropped.
    if (!m_first) {
        m_layout->addSpacing(m_pendingSpacingPx > 0 ? m_pendingSpacingPx : kButtonSpacingPx);
    }
    m_first = false;
    m_pendingSpacingPx = 0;
    m_layout->addWidget(item, 0, Qt::AlignLeft);
}

void TestPageColumn::addHeading(const QString& text)
{
    auto* heading = new QLabel(text, m_inner);
    heading->setObjectName(QStringLiteral("TestPageHeading"));
    QFont font = heading->font();
    font.setPixelSize(32);
    font.setWeight(QFont::Normal);
    heading->setFont(font);
    addItem(heading);
}

QPushButton* TestPageColumn::addButton(const QString& text, std::function<void()> onPressed)
{
    auto* button = new QPushButton(text, m_inner);
    button->setObjectName(QStringLiteral("TestPageButton"));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this,
            [onPressed = std::move(onPressed)]() { onPressed(); });
    addItem(button);
    return button;
}

void TestPageColumn::addWidget(QWidget* widget)
{
    widget->setParent(m_inner);
    addItem(widget);
}

void TestPageColumn::addSpacing(int px)
{
    // Calls do not add up: the last one before the next item wins.
    m_pendingSpacingPx = px;
}

QPushButton* TestPageColumn::button(const QString& text) const
{
    const QList<QPushButton*> found = buttons(text);
    return found.isEmpty() ? nullptr : found.first();
}

QList<QPushButton*> TestPageColumn::buttons(const QString& text) const
{
    QList<QPushButton*> found;
    for (int index = 0; index < m_layout->count(); ++index) {
        // Gaps are layout entries without a widget, so the cast gets null for them and gives null
        // back; headings fail the cast.
        auto* button = qobject_cast<QPushButton*>(m_layout->itemAt(index)->widget());
        if (button && button->text() == text) {
            found.append(button);
        }
    }
    return found;
}

} // namespace orvanta
