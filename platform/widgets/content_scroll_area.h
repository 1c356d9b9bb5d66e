#pragma once

#include <QScrollArea>

namespace orvanta {

// A scroll area that asks for the height its content wants (given by its holder, which knows the
// width the content gets) and lets a holder with less room make it shorter, down to a floor:
// the content then scrolls. It never takes the keyboard itself.
class ContentScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ContentScrollArea(QWidget* parent);

    void setWantedHeight(int heightPx);
    int wantedHeight() const { return m_wantedHeightPx; }
    // The least height it keeps when the content wants more (60 px at start).
    void setMinimumContentHeight(int heightPx);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_wantedHeightPx = 0;
    int m_minimumHeightPx = 60;
};

} // namespace orvanta
