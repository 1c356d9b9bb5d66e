/*
 * Shows a line edit with a search icon and a clear action, and passes its text to the shared
 * filter state. The flow runs one way: the state is read once at construction, then each text
 * change, whether typed or made by clearing, is written back. Nothing here listens for later
 * changes to the state.
 */
#include "src/features/patient/presentation/widgets/patient_list_search_bar.h"

#include "platform/widgets/material_icons.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/patient/presentation/state/patient_list_filter_state.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>

namespace orvanta {

PatientListSearchBar::PatientListSearchBar(std::shared_ptr<PatientListFilterState> filter,
                                           QWidget* parent)
    : QWidget(parent)
    , m_filter(std::move(filter))
{
    setObjectName(QStringLiteral("PatientListSearchBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("PatientSearchField"));
    m_field->setPlaceholderText(kHint);
    m_field->setAccessibleName(kHint);
    m_field->setFixedHeight(40);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; border: 1px solid #C4C6D0;"
                       " border-radius: 12px; padding: 0 6px; font-size: 14px; color: %1; }"
                       " QLineEdit:focus { border: 2px solid %2; }")
            .arg(AppThemeData::onSurface().name(), AppThemeData::primary().name()));
    const QColor iconColor = AppThemeData::outline();
    m_field->addAction(MaterialIcons::icon(QStringLiteral("search"), 20, iconColor),
                       QLineEdit::LeadingPosition);
    m_clear = m_field->addAction(MaterialIcons::icon(QStringLiteral("clear"), 20, iconColor),
                                 QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("PatientSearchClear"));
    m_clear->setToolTip(QStringLiteral("Effacer"));
    layout->addWidget(m_field);

    // Set before the connection below, so that filling in the initial text does not write to the
    // state.
    m_field->setText(m_filter->state());
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_filter->state() != text) {
            m_filter->setState(text);
        }
    });
    // Clearing a non-empty field emits textChanged, so the handler above empties the filter as
    // well.
    connect(m_clear, &QAction::triggered, m_field, &QLineEdit::clear);
}

} // namespace orvanta
