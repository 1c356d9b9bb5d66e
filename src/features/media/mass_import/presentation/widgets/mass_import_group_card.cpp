/*
 * Shows one group of pictures as a card: a header with date, times and selection box, a grid of
 * square tiles, and a patient button. Clicks change nothing in the card itself; they call the
 * given actions, and the outcome comes back through update(). The tiles are placed by hand in
 * layoutTiles(), with the same static size functions that heightFor() uses. A list can therefore
 * work out a card's height without building the card.
 */
#include "src/features/media/mass_import/presentation/widgets/mass_import_group_card.h"

#include "platform/widgets/material_icons.h"
#include "platform/widgets/plain_button_text.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/media/mass_import/presentation/widgets/mass_media_widget.h"

#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {
// The constructor lays the card out with these values and heightFor() adds them up, so a change to
// the layout must be made in both.
constexpr int kGapPx = 8;
constexpr int kPaddingPx = 16;
constexpr int kRowSpacingPx = 12;
constexpr int kHeaderHeightPx = 32;
constexpr int kPatientButtonHeightPx = 40;

// The selection box's icons, drawn once for every card: cards come and go while the list
// scrolls. Kept until the process ends, never destroyed after the application.
const QIcon& selectionIcon(const QString& name)
{
    static auto* const icons = new QHash<QString, QIcon>();
    auto found = icons->constFind(name);
    if (found == icons->constEnd()) {
        found = icons->insert(name, MaterialIcons::icon(name, 24, AppThemeData::primary()));
    }
    return *found;
}
} // namespace

MassImportGroupCard::MassImportGroupCard(MassImportGroupContext context,
                                         const QSet<QString>& selection, Actions actions,
                                         QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_selection(selection)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("MassImportGroupCard"));
    // A QWidget subclass does not paint the style sheet's background by itself; this attribute
    // makes it do so.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(
        QStringLiteral("QWidget#MassImportGroupCard { background: white; border-radius: 12px; }"
                       "QLabel#DatePill { background: #D3E4FF; color: #001C38; border-radius: 12px;"
                       " padding: 4px 12px; font-weight: 600; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPaddingPx, kPaddingPx, kPaddingPx, kPaddingPx);
    layout->setSpacing(kRowSpacingPx);

    auto* headerRow = new QWidget(this);
    headerRow->setFixedHeight(kHeaderHeightPx);
    auto* header = new QHBoxLayout(headerRow);
    header->setContentsMargins(0, 0, 0, 0);
    auto* pill = new QLabel(dateLabel(m_context.group.startDate), headerRow);
    pill->setObjectName(QStringLiteral("DatePill"));
    header->addWidget(pill);
    auto* times =
        new QLabel(timeRangeLabel(m_context.group.startDate, m_context.group.endDate), headerRow);
    times->setObjectName(QStringLiteral("GroupTimeLabel"));
    times->setStyleSheet(QStringLiteral("color: #44474E; font-size: 12px;"));
    // Overrides the label's own minimum, so a narrow card can cut the times short instead of being
    // forced wider.
    times->setMinimumWidth(1);
    header->addWidget(times, 1);
    m_selectionBox = new QToolButton(headerRow);
    m_selectionBox->setObjectName(QStringLiteral("GroupSelectionBox"));
    m_selectionBox->setAutoRaise(true);
    m_selectionBox->setIconSize(QSize(24, 24));
    header->addWidget(m_selectionBox);
    layout->addWidget(headerRow);

    // Has no layout of its own: layoutTiles() sets the position of each tile and the height of
    // this widget.
    m_grid = new QWidget(this);
    layout->addWidget(m_grid);
    for (const MassMediaEntity& media : m_context.group.mediaList) {
        auto* tile = new MassMediaWidget(
            media, m_selection.contains(media.path),
            [toggle = m_actions.toggleMedia](const MassMediaEntity& picked) {
                if (toggle) {
                    toggle(picked.path);
                }
            },
            [split = m_actions.setSplit](const MassMediaEntity& picked, bool isSplit) {
                if (split) {
                    split(picked.path, isSplit);
                }
            },
            m_grid);
        m_tiles.append(tile);
    }

    m_patientButton = new QPushButton(this);
    m_patientButton->setObjectName(QStringLiteral("GroupPatientButton"));
    m_patientButton->setFixedHeight(kPatientButtonHeightPx);
    m_patientButton->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_patientButton);

    connect(m_selectionBox, &QToolButton::clicked, this, [this]() {
        // A copy, because the action may lead back to update(), which replaces m_context while the
        // key is still in use.
        const QString key = m_context.group.groupKey;
        const bool all =
            !m_context.group.mediaList.isEmpty() &&
            std::all_of(
                m_context.group.mediaList.cbegin(), m_context.group.mediaList.cend(),
                [this](const MassMediaEntity& media) { return m_selection.contains(media.path); });
        if (all && m_actions.clearSelection) {
            m_actions.clearSelection(key);
        } else if (!all && m_actions.selectAll) {
            m_actions.selectAll(key);
        }
    });
    connect(m_patientButton, &QPushButton::clicked, this, [this]() {
        if (m_actions.choosePatient) {
            m_actions.choosePatient(m_context.group.groupKey);
        }
    });
    refreshControls();
}

QString MassImportGroupCard::dateLabel(const QDateTime& date)
{
    QString text =
        QLocale(QLocale::French, QLocale::France).toString(date, QStringLiteral("dddd d MMMM"));
    // French day names are lower case, so "jeudi 5 mars" becomes "Jeudi 5 mars". An invalid date
    // gives an empty text, which has no first letter to change.
    if (!text.isEmpty()) {
        text[0] = text.at(0).toUpper();
    }
    return text;
}

QString MassImportGroupCard::timeRangeLabel(const QDateTime& start, const QDateTime& end)
{
    return start.toString(QStringLiteral("HH:mm")) + QStringLiteral(" → ") +
           end.toString(QStringLiteral("HH:mm"));
}

int MassImportGroupCard::columnsForWidth(int windowWidthPx)
{
    // Aims at about 200 pixels a column, rounded to the nearest count with halves going up, then
    // held between 2 and 6: 900 gives 4.5 and so 5 columns, 250 gives 1 and is raised to 2, 1500
    // gives 8 and is cut to 6.
    const long long rounded = std::llround(windowWidthPx / 200.0);
    return static_cast<int>(std::clamp<long long>(rounded, 2, 6));
}

int MassImportGroupCard::tileSideFor(int cardWidthPx, int columns)
{
    const int widthPx = cardWidthPx - 2 * kPaddingPx;
    // A card of 632 pixels has 600 inside its padding; 3 columns need 2 gaps, so a tile is (600 -
    // 16) / 3 = 194, and the 2 pixels left over stay free at the right. The division needs at
    // least one column, and the result is at least 1 even on a tiny card.
    return std::max(1, (widthPx - kGapPx * (columns - 1)) / columns);
}

int MassImportGroupCard::gridHeightFor(int pictureCount, int cardWidthPx, int columns)
{
    // Rounds up so that a partly filled last row counts: 7 pictures in 3 columns make (7 + 2) / 3
    // = 3 rows. With 194 pixel tiles that is 3 * 194 + 2 * 8 = 598 pixels.
    const int rows = (pictureCount + columns - 1) / columns;
    const int tilePx = tileSideFor(cardWidthPx, columns);
    return rows == 0 ? 0 : rows * tilePx + (rows - 1) * kGapPx;
}

int MassImportGroupCard::heightFor(int pictureCount, int cardWidthPx, int columns)
{
    // Two row spacings separate the header, the grid and the patient button. With a grid of 598
    // pixels the sum is 32 + 32 + 24 + 598 + 40 = 726. An empty group still takes both spacings
    // and comes to 128.
    return 2 * kPaddingPx + kHeaderHeightPx + 2 * kRowSpacingPx +
           gridHeightFor(pictureCount, cardWidthPx, std::max(1, columns)) + kPatientButtonHeightPx;
}

// The tiles and the date labels stay as the constructor made them, so the new context must
// describe the same pictures in the same group. Only the selection marks, the selection box and
// the patient button follow it.
void MassImportGroupCard::update(const MassImportGroupContext& context,
                                 const QSet<QString>& selection)
{
    m_context = context;
    m_selection = selection;
    for (MassMediaWidget* tile : m_tiles) {
        tile->setSelected(m_selection.contains(tile->media().path));
    }
    refreshControls();
}

void MassImportGroupCard::setColumnCount(int columns)
{
    // The count must be at least 1, since layoutTiles() divides by it. An unchanged count costs no
    // new layout.
    if (columns != m_columns) {
        m_columns = columns;
        layoutTiles();
    }
}

void MassImportGroupCard::refreshControls()
{
    const QList<MassMediaEntity>& media = m_context.group.mediaList;
    // Counts this group's own pictures, because the selection may hold paths of other groups as
    // well. With 5 pictures, 5 selected give the checked box, 2 the indeterminate one and 0 the
    // empty one.
    const qsizetype selected = std::count_if(media.cbegin(), media.cend(), [this](const auto& m) {
        return m_selection.contains(m.path);
    });
    const bool all = !media.isEmpty() && selected == media.size();
    const QString icon = all ? QStringLiteral("check_box")
                             : (selected > 0 ? QStringLiteral("indeterminate_check_box")
                                             : QStringLiteral("check_box_outline_blank"));
    m_selectionBox->setIcon(selectionIcon(icon));
    m_selectionBox->setToolTip(all ? QStringLiteral("Tout désélectionner")
                                   : QStringLiteral("Tout sélectionner"));
    m_selectionBox->setProperty(
        "selectionState", all ? QStringLiteral("all")
                              : (selected > 0 ? QStringLiteral("some") : QStringLiteral("none")));
    // The whole style sheet is replaced in both branches, so a button that loses its patient keeps
    // nothing of the filled look.
    if (m_context.patient) {
        m_patientButton->setText(plainButtonText(m_context.patient->fullName()));
        m_patientButton->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                           " border-radius: 20px; font-weight: 600; }")
                .arg(AppThemeData::primary().name()));
    } else {
        m_patientButton->setText(QStringLiteral("Choisir un patient"));
        m_patientButton->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid "
                           "%2; border-radius: 20px; }")
                .arg(AppThemeData::primary().name(), AppThemeData::outline().name()));
    }
}

void MassImportGroupCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The tile size depends on the width alone, so a resize that changes just the height, such as
    // one caused by the new grid height, arrives at the same geometry.
    layoutTiles();
}

void MassImportGroupCard::layoutTiles()
{
    // With 32 pixels or less nothing remains between the paddings; the tiles wait for a later
    // resize.
    if (width() - 2 * kPaddingPx <= 0) {
        return;
    }
    const int tilePx = tileSideFor(width(), m_columns);
    for (int index = 0; index < m_tiles.size(); ++index) {
        // The tiles fill row after row. With 3 columns, index 7 is in row 2, column 1; with 194
        // pixel tiles its corner is at x 202, y 404.
        const int row = index / m_columns;
        const int column = index % m_columns;
        m_tiles.at(index)->setGeometry(column * (tilePx + kGapPx), row * (tilePx + kGapPx), tilePx,
                                       tilePx);
    }
    // The card's vertical layout learns the grid's height only from this, as tiles placed by hand
    // give it no size hint.
    m_grid->setFixedHeight(gridHeightFor(static_cast<int>(m_tiles.size()), width(), m_columns));
}

} // namespace orvanta
