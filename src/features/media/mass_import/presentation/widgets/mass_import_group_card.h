#pragma once

#include "src/features/media/mass_import/domain/entities/mass_import_group_context.h"

#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace orvanta {

class MassMediaWidget;

// One group of the mass import: its day and time range, its selection box, its pictures as a
// grid of square tiles and the button that chooses its patient.
class MassImportGroupCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& path)> toggleMedia;
        std::function<void(const QString& path, bool isSplit)> setSplit;
        std::function<void(const QString& groupKey)> selectAll;
        std::function<void(const QString& groupKey)> clearSelection;
        std::function<void(const QString& groupKey)> choosePatient;
    };

    MassImportGroupCard(MassImportGroupContext context, const QSet<QString>& selection,
                        Actions actions, QWidget* parent);

    const MassImportGroupContext& context() const { return m_context; }
    // Takes a new patient and selection for the same group.
    void update(const MassImportGroupContext& context, const QSet<QString>& selection);
    void setColumnCount(int columns);

    QToolButton* selectionBox() const { return m_selectionBox; }
    QPushButton* patientButton() const { return m_patientButton; }
    const QList<MassMediaWidget*>& tiles() const { return m_tiles; }

    // "Lundi 3 mars" and "09:00 → 09:42".
    static QString dateLabel(const QDateTime& date);
    static QString timeRangeLabel(const QDateTime& start, const QDateTime& end);
    // The window's width over 200, rounded, held between 2 and 6.
    static int columnsForWidth(int windowWidthPx);
    // The height of a card of that width showing that many pictures in that many columns,
    // known before the card is built.
    static int heightFor(int pictureCount, int cardWidthPx, int columns);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static int tileSideFor(int cardWidthPx, int columns);
    static int gridHeightFor(int pictureCount, int cardWidthPx, int columns);
    void layoutTiles();
    void refreshControls();

    MassImportGroupContext m_context;
    QSet<QString> m_selection;
    Actions m_actions;
    int m_columns = 4;
    QWidget* m_grid = nullptr;
    QList<MassMediaWidget*> m_tiles;
    QToolButton* m_selectionBox = nullptr;
    QPushButton* m_patientButton = nullptr;
};

} // namespace orvanta
