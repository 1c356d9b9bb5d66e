#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QVBoxLayout;

namespace orvanta {

// The frame every settings card shares: a white rounded card with 16 px of inner space that
// starts with its header row (a 48 px icon in the primary colour, 12 px, then the title over the
// description). Cards add their content to contentLayout().
class SettingsCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kInnerSpacePx = 16;
    static constexpr int kIconSizePx = 48;
    static constexpr int kIconGapPx = 12;

    SettingsCard(const QString& iconName, const QString& title, const QString& description,
                 QWidget* parent);

    QString title() const;
    QString description() const;
    void setDescription(const QString& description);

protected:
    QVBoxLayout* contentLayout() const { return m_contentLayout; }

private:
    QLabel* m_titleLabel = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
};

} // namespace orvanta
