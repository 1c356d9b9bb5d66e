#pragma once

#include <QLayout>
#include <QList>

namespace orvanta {

// Lays its items out in rows at their preferred sizes, wrapping to a new row when the next item
// does not fit: horizontalSpacingPx between items of a row, verticalSpacingPx between rows. Each
// row is placed at the left or in the centre (rowAlignment Qt::AlignHCenter).
class WrapLayout : public QLayout {
public:
    WrapLayout(QWidget* parent, int horizontalSpacingPx, int verticalSpacingPx,
               Qt::Alignment rowAlignment = Qt::AlignLeft);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_horizontalSpacingPx = 0;
    int m_verticalSpacingPx = 0;
    Qt::Alignment m_rowAlignment = Qt::AlignLeft;
};

} // namespace orvanta
