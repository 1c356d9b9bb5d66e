#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QList>
#include <QWidget>

class QFrame;
class QGridLayout;
class QLabel;
class QMimeData;
class QPushButton;

namespace orvanta {

class MediaComparisonNotifier;

// Where pictures are gathered for a comparison, in the side panel under the calendar: a box of
// numbered slots, three to a row, that takes picture tiles dragged from the list while it holds
// fewer than six, each gathered picture with a button to take it out; below it "Comparer"
// (from two pictures on) and "Reset" (when the set is not empty).
class MediaComparisonDropZone : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlotEdgePx = 70;
    static constexpr int kSlotsPerRow = 3;
    static constexpr int kSlotGapPx = 8;
    static inline const QString kHint = QStringLiteral("Déplacer les images à comparer ici");

    // What a slot shows.
    enum class SlotKind { Picture, Numbered, Empty };

    MediaComparisonDropZone(PatientEntity patient, QWidget* parent);

    // For a set of count pictures: the slots shown (count + 1 below six, else six), the rows
    // they take (one up to three slots, else two), the box's height (88 when empty, else 78 a
    // row plus 10) and what each slot shows.
    static int slotCount(int count);
    static int rowCount(int count);
    static int boxHeight(int count);
    static SlotKind slotKind(int slot, int count);

    QFrame* box() const { return m_box; }
    QLabel* hint() const { return m_hint; }
    QPushButton* compareButton() const { return m_compare; }
    QPushButton* resetButton() const { return m_reset; }
    // The slots as built now, in order (pictures first, then the numbered one).
    QList<QWidget*> slotWidgets() const { return m_slots; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuild(const QList<MediaEntity>& medias);
    bool accepts(const QMimeData* data) const;

    PatientEntity m_patient;
    std::shared_ptr<MediaComparisonNotifier> m_set;
    int m_builtCount = 0;
    QFrame* m_box = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QPushButton* m_compare = nullptr;
    QPushButton* m_reset = nullptr;
    QList<QWidget*> m_slots;
    StateSubscription m_subscription;
};

} // namespace orvanta
