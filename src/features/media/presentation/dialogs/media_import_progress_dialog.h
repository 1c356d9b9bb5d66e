#pragma once

#include "platform/widgets/scrim_dialog.h"
#include "src/core/presentation/media_import_progress_widget.h"
#include "src/core/presentation/media_import_result.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvanta {

class AppScope;
class MediaController;
class MediaImportProgressWidget;

// The import panel shown while files are imported: it runs the import once it is shown, follows
// its progress, closes itself at the end and cannot be closed by the user.
class MediaImportProgressDialog : public ScrimDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Import des médias...");
    static inline const QString kPreparing = QStringLiteral("Préparation de l'import...");

    // The import to run; it reports its progress through the callback it is given.
    using Import = std::function<QCoro::Task<MediaImportResult>(
        std::function<void(int, int, const std::optional<QString>&)> progress)>;

    MediaImportProgressDialog(QWidget* context, Import import);

    MediaImportProgressWidget* panel() const { return m_panel; }

    // Shows the panel, runs the import and answers its result; none when it failed unexpectedly
    // (then handed to the handler of uncaught errors).
    static QCoro::Task<std::optional<MediaImportResult>> run(QWidget* context, Import import);
    // The "Importer des médias" flow: the file chooser, the import, then a toast, a scroll to
    // the last imported day and a reload, or the result dialog when something failed.
    static QCoro::Task<> showImportFlow(QWidget* context, PatientEntity patient, AppScope& scope);

public Q_SLOTS:
    void reject() override {}

private:
    void showProgress(int done, int total, const std::optional<QString>& fileName);

    Import m_import;
    MediaImportProgressWidget* m_panel = nullptr;
};

} // namespace orvanta
