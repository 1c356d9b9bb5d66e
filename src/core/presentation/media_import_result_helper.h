#pragma once

#include "platform/state/app_scope.h"
#include "platform/widgets/scrim_dialog.h"
#include "src/core/presentation/media_import_result.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QToolButton;

namespace orvanta {

// "Résultat de l'import": the counts, one row per failed file and "Fermer". A click outside
// closes it too, but only "Fermer" makes the patient's picture list scroll to the day of the
// last imported picture.
class MediaImportResultDialog : public ScrimDialog {
    Q_OBJECT
public:
    MediaImportResultDialog(QWidget* window, PatientEntity patient, AppScope& scope,
                            MediaImportResult result);

    QPushButton* closeButton() const { return m_closeButton; }

private:
    void closeWithButton();

    PatientEntity m_patient;
    AppScope& m_scope;
    MediaImportResult m_result;
    QPushButton* m_closeButton = nullptr;
};

// "Chemin complet du fichier": the full path as selectable text and "Fermer".
class MediaImportPathDialog : public ScrimDialog {
    Q_OBJECT
public:
    MediaImportPathDialog(QWidget* window, const QString& filePath);

    QPushButton* closeButton() const { return m_closeButton; }

private:
    QPushButton* m_closeButton = nullptr;
};

// The shared views of every picture import's outcome.
class MediaImportResultHelper {
public:
    static inline const QString kSuccessLabel = QStringLiteral("fichier(s) importé(s)");
    static inline const QString kErrorLabel = QStringLiteral("fichier(s) en erreur");

    // Shows the result dialog over the window of context and returns at once.
    static MediaImportResultDialog* showResultDialog(QWidget* context, const PatientEntity& patient,
                                                     AppScope& scope,
                                                     const MediaImportResult& result);

    // Nothing when both counts are 0; otherwise a wrapping line of badges (green successes
    // first, then red errors) and a 16 px gap. The views are made with parent.
    static QList<QWidget*> buildCountsHeader(int errorCount, int successCount,
                                             const QString& successLabel, QWidget* parent);

    // One row per item: the file's base name over its message, and a button that shows the
    // full path. The views are made with context as parent.
    template <typename Item>
    static QList<QWidget*> buildErrorRows(QWidget* context, const QList<Item>& items,
                                          const std::function<QString(const Item&)>& pathOf,
                                          const std::function<QString(const Item&)>& messageOf)
    {
        QList<QWidget*> rows;
        for (const Item& item : items) {
            rows.append(buildErrorRow(context, pathOf(item), messageOf(item)));
        }
        return rows;
    }

    static QWidget* buildErrorRow(QWidget* context, const QString& filePath,
                                  const QString& message);
    static MediaImportPathDialog* showFullPathDialog(QWidget* context, const QString& filePath);
};

} // namespace orvanta
