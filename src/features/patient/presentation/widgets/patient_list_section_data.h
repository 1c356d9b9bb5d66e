#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"
#include "src/features/patient/presentation/state/shown_patients_index.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QPoint>

#include <vector>

namespace orvanta {

class PatientWidget;

// The patient cards as a vertically scrolling grid of square tiles: as many columns as it takes
// for no tile to be wider than 196, 12 apart both ways, 16 above and below. Only the cards of
// the rows in view exist (they are reused while scrolling), so a list of any length stays
// light. The scroll offset stays while the list is replaced (it is clamped to the new length).
class PatientListSectionData : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxTileExtentPx = 196;
    static constexpr int kSpacingPx = 12;
    static constexpr int kVerticalPaddingPx = 16;

    explicit PatientListSectionData(QWidget* parent);

    void setPatients(ShownPatients patients);
    const ShownPatients& patients() const { return m_patients; }

    // The columns for a width: the fewest for which no tile is wider than 196.
    static int columnCountFor(int widthPx);
    int columnCount() const;
    int tileExtentPx() const;
    int contentHeightPx() const;
    int scrollOffsetPx() const;
    void setScrollOffsetPx(int offsetPx);

    // The cards in view, in the grid's order.
    QList<PatientWidget*> visibleCards() const;
    // The card that shows this position of the list, when it is in view.
    PatientWidget* cardAt(int index) const;

Q_SIGNALS:
    void patientClicked(const orvanta::PatientEntity& patient);
    void patientContextMenuRequested(const orvanta::PatientEntity& patient,
                                     const QPoint& globalPos);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void updateScrollRange();
    void layoutCards();
    PatientWidget* takeCard();

    ShownPatients m_patients;
    // Cards in use (with the list position each shows) and spare ones.
    std::vector<std::pair<int, PatientWidget*>> m_cards;
    std::vector<PatientWidget*> m_spare;
};

} // namespace orvanta
