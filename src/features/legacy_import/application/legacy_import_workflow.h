#pragma once

#include "src/features/legacy_import/application/legacy_import_ports.h"
#include "src/features/legacy_import/domain/legacy_import_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

// How a long operation tells where it is, and learns that it is no longer wanted (its page is
// gone): it then stops before its next step and reports nothing more.
struct LegacyImportObserver {
    std::function<void(double progress, const QString& statusMessage)> onProgress;
    std::function<bool()> isAbandoned;

    bool abandoned() const { return isAbandoned && isAbandoned(); }
    void report(double progress, const QString& statusMessage) const
    {
        if (onProgress && !abandoned()) {
            onProgress(progress, statusMessage);
        }
    }
};

struct LegacyImportPeriod {
    QDateTime start;
    QDateTime end;

    bool contains(const QDateTime& date) const { return start <= date && date <= end; }
};

// The outcome of an analysis: a summary, or the error line that replaces it.
struct LegacyAnalysisOutcome {
    std::optional<ImportSummary> summary;
    QString statusMessage;
    // The page went away during the analysis.
    bool abandoned = false;
};

// The outcome of an import run: its result, or the line of the failure that stopped it.
struct LegacyImportRunOutcome {
    std::optional<ImportResult> result;
    // The summary's server patients, with those the run created.
    QList<PatientEntity> serverPatients;
    QString statusMessage;
    bool abandoned = false;
};

struct LegacyCleanUpOutcome {
    bool succeeded = false;
    int deletedCount = 0;
    QString statusMessage;
    bool abandoned = false;
};

// The work of the legacy import, step after step, one server request at a time: the analysis of
// the previous version's data against the practice server, the import run, and the clean-up of
// the server pictures that no local file matches. The analysis reads the old database and lists
// the picture folders away from the window's thread; the rest runs on the UI event loop.
class LegacyImportWorkflow {
public:
    static inline const QString kDatabaseMissing = QStringLiteral("brisklens.db introuvable");

    // Reads the old database and picture folders under rootPath and compares them with the
    // signed-in user's patients and pictures. Nothing under rootPath is ever written.
    static QCoro::Task<LegacyAnalysisOutcome> prepareSummary(QString rootPath,
                                                             LegacyImportPeriod period,
                                                             LegacyImportPorts ports,
                                                             LegacyImportObserver observer);

    // Creates the missing patients and uploads the new pictures of the summary.
    static QCoro::Task<LegacyImportRunOutcome>
    performImport(ImportSummary summary, LegacyImportPorts ports, LegacyImportObserver observer);

    // One server picture that the clean-up deletes, with its old patient.
    struct PictureToDelete {
        LegacyPatient legacyPatient;
        QString patientId;
        RemoteFileInfo remoteFile;
    };
    // The summary's server-only pictures dated inside the period, in the summary's order, each
    // once.
    static QList<PictureToDelete> picturesToDelete(const ImportSummary& summary,
                                                   const LegacyImportPeriod& period);
    // Deletes them, in order, each once, and stops at the first failure. A picture already gone
    // from the server (answered 404) is passed over: it neither stops the run nor counts as
    // deleted. The caller has asked the user first.
    static QCoro::Task<LegacyCleanUpOutcome> cleanRemoteFiles(QList<PictureToDelete> pictures,
                                                              LegacyImportPorts ports,
                                                              LegacyImportObserver observer);

    // The first server patient, in the list's order, whose first and last names equal the old
    // patient's once both are lower-cased.
    static std::optional<PatientEntity> findExistingPatient(const QList<PatientEntity>& patients,
                                                            const LegacyPatient& legacyPatient);
    static bool existsRemotely(const QList<MediaEntity>& medias, const QString& localFileName,
                               qint64 localSizeBytes);
    // The name as the server receives it: its first character upper-cased.
    static QString capitalized(const QString& name);
    // Why an old patient is left out of the analysis: an id that is not made of digits (it
    // names no folder), or a first or last name longer than LegacyPatient::kMaxNameLength once
    // capitalised. None for a patient that is analysed.
    static std::optional<QString> refusalReason(const LegacyPatient& legacyPatient);
    // A text from the old data as a line of the page shows it: cut after kShownTextLength
    // characters, with an ellipsis.
    static constexpr int kShownTextLength = 80;
    static QString shownText(const QString& text);
    // The first and last names, each cut as shownText does.
    static QString shownName(const LegacyPatient& legacyPatient);
    // The order of the details: new patients, then existing ones with new files, then the
    // others; within each by last name, then first name, by character codes.
    static int patientInfoSort(const PatientImportInfo& a, const PatientImportInfo& b);
};

} // namespace orvanta
