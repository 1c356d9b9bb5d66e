/*
 * Lays out one row as a horizontal box: an optional leading part, a stretching column with the
 * title over the subtitle, and an optional trailing text. The constructor creates the leading and
 * trailing labels only for texts that are not empty, so their pointers stay null otherwise.
 * setLeadingWidget later swaps the leading label for a widget in the same box, while the stored
 * texts stay as given.
 */
#include "src/developer_pages/test_list_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

namespace {
QLabel* label(const QString& text, int pixelSize, bool bold, bool selectable, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    QFont font = result->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    result->setFont(font);
    // The leading and trailing labels turn wrapping off again, so that they stay on one line
    // beside the column.
    result->setWordWrap(true);
    if (selectable) {
        result->setTextInteractionFlags(Qt::TextSelectableByMouse);
        result->setCursor(Qt::IBeamCursor);
    }
    return result;
}
} // namespace

TestListRow::TestListRow(const TestListRowTexts& texts, const TestListRowStyle& style,
                         QWidget* parent)
    : QWidget(parent)
    , m_texts(texts)
{
    setObjectName(QStringLiteral("TestListRow"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(16, 8, 24, 8);
    m_layout->setSpacing(16);
    if (!texts.leading.isEmpty()) {
        m_leading = label(texts.leading, 14, false, false, this);
        m_leading->setObjectName(QStringLiteral("TestListRowLeading"));
        m_leading->setWordWrap(false);
        m_layout->addWidget(m_leading, 0, Qt::AlignVCenter);
    }
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    m_title = label(texts.title, 16, true, style.titleSelectable, this);
    m_title->setObjectName(QStringLiteral("TestListRowTitle"));
    m_subtitle = label(texts.subtitle, style.subtitlePx, false, style.subtitleSelectable, this);
    m_subtitle->setObjectName(QStringLiteral("TestListRowSubtitle"));
    m_subtitle->setStyleSheet(QStringLiteral("color: #44474F;"));
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    // Stretch 1 against 0 for the side parts gives the column the spare width, which pushes the
    // trailing text to the far edge.
    m_layout->addLayout(column, 1);
    if (!texts.trailing.isEmpty()) {
        m_trailing = label(texts.trailing, style.trailingPx, false, false, this);
        m_trailing->setObjectName(QStringLiteral("TestListRowTrailing"));
        m_trailing->setWordWrap(false);
        m_layout->addWidget(m_trailing, 0, Qt::AlignVCenter);
    }
}

void TestListRow::setLeadingWidget(QWidget* leading)
{
    // The label lives until the event loop deletes it, so it is hidden to leave the row at once,
    // and the pointer is cleared so that a second call does not touch it.
    if (m_leading) {
        m_leading->hide();
        m_leading->deleteLater();
        m_leading = nullptr;
    }
    if (leading) {
        leading->setParent(this);
        m_layout->insertWidget(0, leading, 0, Qt::AlignVCenter);
    }
}

} // namespace orvanta
