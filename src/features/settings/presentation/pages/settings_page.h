#pragma once

#include <QScrollArea>

namespace orvanta {

class SettingsCardsLayout;

// The settings: the cards in their fixed order, flowing in one or two columns, scrolling
// vertically. Every card is built anew each time the page is built.
class SettingsPage : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent);

    // The cards in their order of flow.
    QList<QWidget*> cards() const;

private:
    QWidget* m_content = nullptr;
    SettingsCardsLayout* m_layout = nullptr;
};

} // namespace orvanta
