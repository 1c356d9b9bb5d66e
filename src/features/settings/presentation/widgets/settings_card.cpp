/*
 * Builds the common frame of a settings card in the constructor: styling first, then a header row
 * with icon and texts, then an empty layout that subclasses fill. The two labels themselves hold
 * the title and description, so the accessors read and write label text and there is no second
 * copy to keep in step. The style sheet also reaches combo boxes placed inside the card, because
 * Qt applies a widget's sheet to its descendants.
 */
#include "src/features/settings/presentation/widgets/settings_card.h"

#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

SettingsCard::SettingsCard(const QString& iconName, const QString& title,
                           const QString& description, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("SettingsCard"));
    // The sheet's QFrame selector matches this property, so a card without it loses its
    // background, border and rounded corners. QLabel is a QFrame too, and the property test keeps
    // the labels from being framed as well.
    setProperty("settingsCard", true);
    setAttribute(Qt::WA_StyledBackground, true);
    // Matched by the property: each card gives itself its own object name.
    setStyleSheet(QStringLiteral(
        "QFrame[settingsCard=\"true\"] { background: white; border: 1px solid #E1E3EA; "
        "border-radius: 12px; }"
        " QComboBox { background: white; border: 1px solid #74777F; border-radius: 4px; "
        "padding: 8px 12px; min-height: 22px; combobox-popup: 0; }"
        " QComboBox:focus { border: 2px solid #1565A0; padding: 7px 11px; }"
        " QComboBox::drop-down { border: none; width: 36px; }"
        " QComboBox::down-arrow { image: none; }"
        " QComboBox QAbstractItemView { background: white; border: 1px solid #E1E3EA; "
        "selection-background-color: #E8F0F8; selection-color: #1B1B1F; outline: none; }"
        " QComboBox QAbstractItemView::item { min-height: 36px; padding: 0px 12px; "
        "color: #1B1B1F; }"
        " QComboBox QAbstractItemView::item:hover, QComboBox QAbstractItemView::item:selected { "
        "background: #E8F0F8; }"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kInnerSpacePx, kInnerSpacePx, kInnerSpacePx, kInnerSpacePx);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout();
    header->setSpacing(kIconGapPx);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("SettingsCardIcon"));
    icon->setFixedSize(kIconSizePx, kIconSizePx);
    icon->setPixmap(MaterialIcons::pixmap(iconName, kIconSizePx, AppThemeData::primary()));
    // Top alignment keeps the icon level with the title when a wrapped description makes the row
    // taller than the icon.
    header->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setObjectName(QStringLiteral("SettingsCardTitle"));
    QFont titleFont = m_titleLabel->font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setWordWrap(true);
    m_descriptionLabel = new QLabel(description, this);
    m_descriptionLabel->setObjectName(QStringLiteral("SettingsCardDescription"));
    QFont descriptionFont = m_descriptionLabel->font();
    descriptionFont.setPixelSize(12);
    m_descriptionLabel->setFont(descriptionFont);
    m_descriptionLabel->setWordWrap(true);
    m_descriptionLabel->setStyleSheet(QStringLiteral("color: #44474E;"));
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_descriptionLabel);
    // Takes up the spare height when the texts are shorter than the icon, so title and description
    // stay together at the top.
    texts->addStretch(1);
    header->addLayout(texts, 1);
    layout->addLayout(header);

    // Still empty after construction; what a subclass adds through contentLayout() appears below
    // the header, 12 px apart.
    m_contentLayout = new QVBoxLayout();
    m_contentLayout->setSpacing(12);
    layout->addLayout(m_contentLayout);
}

QString SettingsCard::title() const
{
    return m_titleLabel->text();
}

QString SettingsCard::description() const
{
    return m_descriptionLabel->text();
}

void SettingsCard::setDescription(const QString& description)
{
    m_descriptionLabel->setText(description);
}

} // namespace orvanta
