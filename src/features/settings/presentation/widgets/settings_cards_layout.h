#pragma once

#include <QLayout>
#include <QList>

namespace orvanta {

// The flow of the settings cards: one column up to 900 px of available width, two above it; the
// cards run left to right, then down, 16 px apart both ways, every card of a row starting at the
// row's top. A card of zero height keeps its cell.
class SettingsCardsLayout : public QLayout {
public:
    static constexpr int kTwoColumnsAboveWidthPx = 900;
    static constexpr int kPaddingPx = 16;
    static constexpr int kSpacingPx = 16;

    explicit SettingsCardsLayout(QWidget* parent = nullptr);
    ~SettingsCardsLayout() override;

    static int columnsForWidth(int availableWidth);
    static int cardWidthForWidth(int availableWidth);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int doLayout(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};

} // namespace orvanta
