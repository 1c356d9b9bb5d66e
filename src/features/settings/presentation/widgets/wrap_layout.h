#pragma once

#include <QLayout>
#include <QList>

namespace orvanta {

// Lays its items out left to right at their preferred sizes, spacingPx apart, and starts a new
// line when the next one does not fit.
class WrapLayout : public QLayout {
public:
    WrapLayout(QWidget* parent, int spacingPx);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int doLayout(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_spacingPx = 8;
};

} // namespace orvanta
