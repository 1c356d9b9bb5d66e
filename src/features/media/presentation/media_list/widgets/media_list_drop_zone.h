#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QMimeData;

namespace orvanta {

class MediaListDropOverlay;

// Picture files dragged from the desktop onto a patient's picture list are imported for that
// patient. Only local files are taken; while they are dragged over the zone a large target
// covers it. A drop keeps the JPEG files, imports them one by one with a progress dialog and
// reports the outcome with a toast or, when something failed, the import result dialog.
class MediaListDropZone : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDropText = QStringLiteral("Déposez vos fichiers");
    static inline const QString kNothingValid = QStringLiteral("Aucun fichier valide à importer.");
    static inline const QString kUnsupportedType = QStringLiteral("Type de fichier non supporté");

    struct SortedPaths {
        QStringList accepted;
        QStringList rejected;
    };

    MediaListDropZone(QWidget* child, PatientEntity patient, QWidget* parent);

    QWidget* child() const { return m_child; }
    const PatientEntity& patient() const { return m_patient; }
    bool isDragging() const { return m_dragging; }
    MediaListDropOverlay* overlay() const { return m_overlay; }
    // Where a drop's outcome (result dialog, toast) shows when this zone went away during the
    // import, as the empty list's zone does when the first upload brings the list. Nothing
    // shows when that one is gone too (the page closed).
    void setReportContext(QWidget* context) { m_reportContext = context; }

    // The local files a drag carries, in order; none when it carries no local file.
    static QStringList localFilePaths(const QMimeData* data);
    // Splits paths, keeping their order, into JPEG files (by the extension, in any case) and
    // the rest.
    static SortedPaths sortPaths(const QStringList& paths);
    static bool isJpegPath(const QString& path);

    // The import of dropped files (what a drop runs).
    QCoro::Task<> handleDrop(QStringList paths);

Q_SIGNALS:
    // A drop has been handled to its end.
    void dropHandled();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setDragging(bool dragging);

    QWidget* m_child = nullptr;
    PatientEntity m_patient;
    bool m_dragging = false;
    MediaListDropOverlay* m_overlay = nullptr;
    QPointer<QWidget> m_reportContext;
};

// What covers the zone while files are dragged over it: a faint tint and, in the middle, a
// raised card with a dashed border, an add-picture icon and "Déposez vos fichiers".
class MediaListDropOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kDashLengthPx = 15.0;
    static constexpr qreal kDashPeriodPx = 23.0;
    static constexpr qreal kLineWidthPx = 3.0;
    static constexpr qreal kCornerRadiusPx = 12.0;

    explicit MediaListDropOverlay(QWidget* parent);

    QRect cardRect() const;
    // The dashes of the card's border, as the painter strokes them.
    static void paintDashedBorder(QPainter& painter, const QRectF& area);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvanta
