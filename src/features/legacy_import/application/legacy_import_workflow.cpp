/*
 * Runs three coroutines that analyse old data against a server, import what is new and delete
 * server pictures without a local match. The analysis reads the database and then the folders on
 * worker threads, asks the server about matched patients, and builds a summary. That summary
 * drives the import and, through picturesToDelete, the list given to the clean-up. Workers hand
 * failures back as exception pointers, and each coroutine turns a failure that ends it into the
 * outcome's status line. Because the page may vanish while a coroutine is suspended, abandonment
 * is tested again between steps.
 */
#include "src/features/legacy_import/application/legacy_import_workflow.h"

#include "platform/async/fire_and_forget.h"
#include "platform/image/picture_limits.h"
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/legacy_import/application/legacy_progress_relay.h"
#include "src/features/legacy_import/data/legacy_database_reader.h"
#include "src/features/legacy_import/data/legacy_picture_folder.h"
#include "src/features/legacy_import/domain/counterpart_rule.h"
#include "src/features/legacy_import/domain/legacy_data_exception.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtConcurrent>

#include <algorithm>

namespace orvanta {

namespace {

QString spaced(const QString& first, const QString& second)
{
    return first + QLatin1Char(' ') + second;
}

// Must be called inside a catch block, since std::current_exception() is null once the handler has
// been left.
QString currentFailureText()
{
    return describeException(std::current_exception());
}

// The unit picturesInPeriod is given for its bounds. The precision stays that of milliseconds: a
// date 1.234 s after the epoch gives 1234000.
qint64 microseconds(const QDateTime& date)
{
    return date.toMSecsSinceEpoch() * 1000;
}

// The numerator is a double so that part of a step can count: 1.5 of 4 gives 0.375. A total of
// zero counts as finished, which also avoids a division by zero.
double fraction(double done, int total)
{
    return total > 0 ? done / total : 1.0;
}

QString readFailureText(RegularFileRead::Failure failure)
{
    // There is no default label, so compilers can warn when a new Failure value is not handled.
    // Unreadable and None leave the switch and share the general text below it.
    switch (failure) {
    case RegularFileRead::Failure::Missing:
        return QStringLiteral("Fichier introuvable");
    case RegularFileRead::Failure::NotRegular:
        return LegacyPictureFolder::kUnsupportedTypeReason;
    case RegularFileRead::Failure::ShortRead:
        return QStringLiteral("Lecture incomplète : le fichier a changé pendant sa lecture");
    case RegularFileRead::Failure::TooLarge:
        return QStringLiteral("Fichier trop volumineux");
    case RegularFileRead::Failure::Unreadable:
    case RegularFileRead::Failure::None:
        break;
    }
    return QStringLiteral("Fichier illisible");
}

// The whole file, read just before its upload: only a regular file that still lies inside the
// picture library (a link may have been changed since the analysis), only whole, and only a
// JPEG picture: a file named .jpg that is empty or holds anything else is not sent.
QByteArray readPicture(const LegacyImportPorts& ports, const QString& path)
{
    // Checked before the read, so that a path leading outside the library is refused without its
    // content being loaded.
    if (!LegacyPictureFolder::staysInsideLibrary(path)) {
        throw LegacyDataException(LegacyPictureFolder::kOutsideLinkReason);
    }
    RegularFileRead read = ports.readFile(path);
    if (!read.ok()) {
        throw LegacyDataException(readFailureText(read.failure));
    }
    if (!looksLikeJpeg(read.bytes)) {
        throw LegacyDataException(LegacyPictureFolder::kUnsupportedTypeReason);
    }
    // A member of a local object is not moved implicitly on return; the explicit move hands over
    // the buffer itself.
    return std::move(read.bytes);
}

// Compares names alone, unlike existsRemotely, which also passes the size. Being the looser test,
// it keeps more server pictures out of the deletion list.
bool nameMatchesLocally(const QList<LegacyLocalFile>& localFiles, const QString& remoteFileName)
{
    return std::any_of(localFiles.begin(), localFiles.end(), [&](const LegacyLocalFile& file) {
        return CounterpartRule::namesMatch(file.name, remoteFileName);
    });
}

// Each server picture once, at its first place: the same picture listed again would be asked
// for deletion twice.
QList<LegacyImportWorkflow::PictureToDelete>
withoutRepeats(QList<LegacyImportWorkflow::PictureToDelete> pictures)
{
    QSet<QPair<QString, QString>> seen;
    QList<LegacyImportWorkflow::PictureToDelete> kept;
    for (LegacyImportWorkflow::PictureToDelete& picture : pictures) {
        // The key pairs the patient with the picture, so the same media id under two different
        // patients is kept twice. It copies both ids, which lets the picture be moved into the
        // result afterwards.
        const QPair<QString, QString> key{picture.patientId, picture.remoteFile.media.id};
        if (!seen.contains(key)) {
            seen.insert(key);
            kept.append(std::move(picture));
        }
    }
    return kept;
}

// The old database's patients, read beside the window.
struct PatientsRead {
    // Stays empty when the read fails, because it is assigned only once readPatients has returned.
    QList<LegacyPatient> patients;
    // Null on success; otherwise prepareSummary rethrows it after the worker has ended.
    std::exception_ptr failure;
};

// Runs on a worker thread and lets no exception out of it: a failure travels back in the result.
// The relay is borrowed and must outlive the call; it lives in the frame of prepareSummary, which
// awaits this worker before going on.
PatientsRead readPatientsBeside(const decltype(LegacyImportPorts::readPatients)& readPatients,
                                const QString& databasePath, LegacyProgressRelay* relay)
{
    PatientsRead read;
    try {
        read.patients = readPatients(
            databasePath, [relay](int row, int rowCount, const LegacyPatient& patient) {
                relay->post(fraction(row, rowCount), LegacyImportWorkflow::shownName(patient));
            });
    } catch (...) {
        read.failure = std::current_exception();
    }
    return read;
}

// One old patient with at least one picture in the period, as its folder's listing gives it;
// the counterparts of a matched patient's files wait for its server pictures.
struct ScannedPatient {
    // For a matched patient the counts are provisional until prepareSummary has compared the files
    // with the server's pictures.
    PatientImportInfo info;
    // The files of info.files, in the same order.
    QList<LegacyLocalFile> periodFiles;
    // Empty for a patient the import will have to create.
    std::optional<PatientEntity> serverPatient;
};

// Every picture folder listed, beside the window.
struct FolderScan {
    // In row order.
    QList<ScannedPatient> patients;
    // How many entries of patients have a server counterpart. It is the denominator of the
    // progress shown while their pictures are requested, so matched patients without a picture in
    // the period are not counted.
    int matchedCount = 0;
    QList<IgnoredPatientInfo> ignoredPatients;
    QList<IgnoredFileInfo> ignoredFiles;
    // Every file, whatever its date, of the old patients matched to each server patient: two
    // old namesakes imported into one server patient each protect the other's pictures.
    QHash<QString, QList<LegacyLocalFile>> localFilesOfServerPatient;
    // The observer no longer wanted the analysis.
    bool stopped = false;
    // When set, the other fields may be partly filled and are not used: prepareSummary rethrows
    // before reading them.
    std::exception_ptr failure;
};

// Sorts each old patient into one of three cases: refused with a reason, left out silently because
// no picture falls in the period, or kept with the files that do. It runs on a worker thread, so
// it works on values and reaches the observer only through the relay. Server pictures are not
// requested here; that is left to prepareSummary.
FolderScan scanFolders(const QString& rootPath, const QList<LegacyPatient>& legacyPatients,
                       const QList<PatientEntity>& serverPatients, qint64 startUs, qint64 endUs,
                       const decltype(LegacyImportPorts::listFolder)& listFolder,
                       LegacyProgressRelay* relay)
{
    FolderScan scan;
    try {
        const int count = static_cast<int>(legacyPatients.size());
        for (int i = 0; i < count; ++i) {
            // Tested once per patient, so a folder listing already under way is finished before
            // the scan stops.
            if (relay->stopped()) {
                scan.stopped = true;
                return scan;
            }
            const LegacyPatient& legacyPatient = legacyPatients.at(i);
            // Posted before the folder is listed, so the fraction already includes the current
            // patient: the first of four shows 0.25 while its folder is being read.
            relay->post(fraction(i + 1, count), QStringLiteral("Analyse ") +
                                                    LegacyImportWorkflow::shownName(legacyPatient));
            // Must come before listFolder, so that an id that is not accepted is never used to
            // look for a folder.
            if (const std::optional<QString> reason =
                    LegacyImportWorkflow::refusalReason(legacyPatient)) {
                scan.ignoredPatients.append(IgnoredPatientInfo{legacyPatient, *reason});
                continue;
            }
            const LegacyFolderListing listing = listFolder(rootPath, legacyPatient.id);
            // Recorded before the empty test below, so that a folder holding nothing but skipped
            // entries still has them reported.
            for (const LegacySkippedEntry& entry : listing.skipped) {
                scan.ignoredFiles.append(
                    IgnoredFileInfo{legacyPatient, entry.name, entry.path, entry.reason});
            }
            if (listing.files.isEmpty()) {
                continue;
            }
            ScannedPatient scanned;
            scanned.serverPatient =
                LegacyImportWorkflow::findExistingPatient(serverPatients, legacyPatient);
            if (scanned.serverPatient) {
                // Done before the period filter, with the full listing. A patient whose pictures
                // all fall outside the period is dropped further down, yet its file names must
                // still protect the matching server pictures from deletion. The += gathers the
                // files of several old patients matched to the same server patient.
                scan.localFilesOfServerPatient[scanned.serverPatient->id] += listing.files;
            }
            scanned.periodFiles =
                LegacyPictureFolder::picturesInPeriod(listing.files, startUs, endUs);
            if (scanned.periodFiles.isEmpty()) {
                continue;
            }
            PatientImportInfo& info = scanned.info;
            info.legacyPatient = legacyPatient;
            info.localId = LegacyPictureFolder::paddedId(legacyPatient.id);
            if (scanned.serverPatient) {
                info.existsOnServer = true;
                info.remoteId = scanned.serverPatient->id;
                ++scan.matchedCount;
            }
            for (const LegacyLocalFile& file : scanned.periodFiles) {
                // Appended in the order of periodFiles; prepareSummary later pairs the two lists
                // by index, so neither may be sorted or filtered alone.
                info.files.append(FileImportInfo{file.name, file.path, false});
            }
            // Every file counts as new for now. That is final for a patient missing from the
            // server, while prepareSummary counts again for a matched one.
            info.newFileCount = static_cast<int>(info.files.size());
            scan.patients.append(std::move(scanned));
        }
    } catch (...) {
        scan.failure = std::current_exception();
    }
    return scan;
}

// The rank patientInfoSort compares before any name; the lowest comes first.
int detailsGroup(const PatientImportInfo& info)
{
    if (!info.existsOnServer) {
        return 0;
    }
    return info.newFileCount > 0 ? 1 : 2;
}

} // namespace

// Only case is ignored: "DUPONT" matches "Dupont", but a different accent or an extra space makes
// another person. The analysis and the import both use this rule, so they pick the same server
// patient from the same list.
std::optional<PatientEntity>
LegacyImportWorkflow::findExistingPatient(const QList<PatientEntity>& patients,
                                          const LegacyPatient& legacyPatient)
{
    const QString firstName = legacyPatient.firstName.toLower();
    const QString lastName = legacyPatient.lastName.toLower();
    for (const PatientEntity& patient : patients) {
        if (patient.firstName.toLower() == firstName && patient.lastName.toLower() == lastName) {
            return patient;
        }
    }
    return std::nullopt;
}

// The server name is derived from the media id, and CounterpartRule decides from both names and
// both sizes. An empty list gives false, which makes the file new.
bool LegacyImportWorkflow::existsRemotely(const QList<MediaEntity>& medias,
                                          const QString& localFileName, qint64 localSizeBytes)
{
    return std::any_of(medias.begin(), medias.end(), [&](const MediaEntity& media) {
        return CounterpartRule::areCounterparts(
            localFileName, localSizeBytes, CounterpartRule::remoteFileName(media.id), media.size);
    });
}

// The rest of the name is left as it is: "jean-paul" becomes "Jean-paul" and "DUPONT" does not
// change.
QString LegacyImportWorkflow::capitalized(const QString& name)
{
    if (name.isEmpty()) {
        return name;
    }
    return name.left(1).toUpper() + name.mid(1);
}

// A three-way result, negative, zero or positive, and not a "less than" predicate: a call to
// std::sort has to test it for being below zero.
int LegacyImportWorkflow::patientInfoSort(const PatientImportInfo& a, const PatientImportInfo& b)
{
    const int groupA = detailsGroup(a);
    const int groupB = detailsGroup(b);
    if (groupA != groupB) {
        return groupA < groupB ? -1 : 1;
    }
    const int byLastName =
        QString::compare(a.legacyPatient.lastName, b.legacyPatient.lastName, Qt::CaseSensitive);
    if (byLastName != 0) {
        return byLastName;
    }
    return QString::compare(a.legacyPatient.firstName, b.legacyPatient.firstName,
                            Qt::CaseSensitive);
}

// The first reason found is the one reported, so a patient with both a bad id and an overlong name
// is listed for the id.
std::optional<QString> LegacyImportWorkflow::refusalReason(const LegacyPatient& legacyPatient)
{
    if (!LegacyPictureFolder::isAcceptedId(legacyPatient.id)) {
        return QStringLiteral("Identifiant non numérique");
    }
    // Measured after capitalising because upper-casing can lengthen a text: a leading "ß" becomes
    // "SS", which takes a name of exactly the maximum length one over it.
    if (capitalized(legacyPatient.firstName).size() > LegacyPatient::kMaxNameLength) {
        return QStringLiteral("Prénom de plus de %1 caractères").arg(LegacyPatient::kMaxNameLength);
    }
    if (capitalized(legacyPatient.lastName).size() > LegacyPatient::kMaxNameLength) {
        return QStringLiteral("Nom de plus de %1 caractères").arg(LegacyPatient::kMaxNameLength);
    }
    return std::nullopt;
}

QString LegacyImportWorkflow::shownText(const QString& text)
{
    // A text of exactly 80 characters is shown whole; one of 81 becomes its first 80 plus the
    // ellipsis.
    if (text.size() <= kShownTextLength) {
        return text;
    }
    return text.left(kShownTextLength) + QChar(0x2026);
}

QString LegacyImportWorkflow::shownName(const LegacyPatient& legacyPatient)
{
    return spaced(shownText(legacyPatient.firstName), shownText(legacyPatient.lastName));
}

// The parameters are taken by value because the coroutine goes on after its caller's call has
// returned; references could dangle at the first suspension.
QCoro::Task<LegacyAnalysisOutcome>
LegacyImportWorkflow::prepareSummary(QString rootPath, LegacyImportPeriod period,
                                     LegacyImportPorts ports, LegacyImportObserver observer)
{
    LegacyAnalysisOutcome outcome;
    const QString databasePath =
        rootPath + QLatin1Char('/') + LegacyDatabaseReader::kDatabaseFileName;
    // A missing database, or a folder of that name, ends here with its own message, before any
    // worker starts or any request is sent.
    if (!QFileInfo(databasePath).isFile()) {
        outcome.statusMessage = kDatabaseMissing;
        co_return outcome;
    }
    // The database copy, its query and the folder listings run beside the window, which keeps
    // answering and shows their progress meanwhile; each comes back as plain values.
    LegacyProgressRelay relay(observer);
    bool failed = false;
    try {
        observer.report(0, QStringLiteral("Ouverture de la base de données"));
        observer.report(0, QStringLiteral("Récupération des patients"));
        // QtConcurrent::run copies its arguments, so the worker shares nothing with this frame but
        // the relay, passed by pointer. The frame must therefore not end before the await below
        // has completed.
        QFuture<PatientsRead> readingPatients =
            QtConcurrent::run(readPatientsBeside, ports.readPatients, databasePath, &relay);
        PatientsRead patientsRead = co_await readingPatients;
        relay.flush();
        if (patientsRead.failure) {
            // Rethrown here so that a worker's failure reaches the same catch block as a server
            // failure and gives the same kind of error line.
            std::rethrow_exception(patientsRead.failure);
        }
        if (observer.abandoned()) {
            outcome.abandoned = true;
            co_return outcome;
        }

        observer.report(0, QStringLiteral("Récupération des patients existants"));
        // Read once and used for all requests of this analysis, so they all concern the same user.
        const QString userId = ports.currentUserId();
        QCoro::Task<QList<PatientEntity>> loadingPatients = ports.getPatients(userId);
        ImportSummary summary;
        // Kept in the summary because performImport starts from this list to decide which patients
        // already exist.
        summary.serverPatients = co_await std::move(loadingPatients);
        if (observer.abandoned()) {
            outcome.abandoned = true;
            co_return outcome;
        }

        observer.report(0, QStringLiteral("Analyse des données"));
        QFuture<FolderScan> scanning = QtConcurrent::run(
            scanFolders, rootPath, patientsRead.patients, summary.serverPatients,
            microseconds(period.start), microseconds(period.end), ports.listFolder, &relay);
        FolderScan scan = co_await scanning;
        relay.flush();
        if (scan.failure) {
            std::rethrow_exception(scan.failure);
        }
        // The worker may have stopped early with a partial scan, or finished just before the page
        // went away; neither may give a summary.
        if (scan.stopped || observer.abandoned()) {
            outcome.abandoned = true;
            co_return outcome;
        }
        summary.ignoredPatients = std::move(scan.ignoredPatients);
        summary.ignoredFiles = std::move(scan.ignoredFiles);

        // What is left needs the server: the pictures of each matched patient, listed once per
        // server patient, its server-only pictures given to the first old patient matched to it
        // so that none is listed twice.
        QSet<QString> listedServerPatients;
        int matchedDone = 0;
        for (ScannedPatient& scanned : scan.patients) {
            if (!scanned.serverPatient) {
                continue;
            }
            PatientImportInfo& info = scanned.info;
            // This pass starts its progress afresh and counts matched patients only: with four of
            // them, the first reports 0.25 before its request is sent.
            observer.report(fraction(++matchedDone, scan.matchedCount),
                            QStringLiteral("Analyse ") + shownName(info.legacyPatient));
            QList<MediaEntity> medias;
            // A failed listing does not end the analysis. With no server pictures known, all the
            // patient's files stay new, and none of its server pictures is offered for deletion.
            try {
                QCoro::Task<QList<MediaEntity>> loadingMedias =
                    ports.getMedias(scanned.serverPatient->id, userId);
                medias = co_await std::move(loadingMedias);
            } catch (...) {
                // Analysed as a patient without server pictures.
                medias.clear();
            }
            if (observer.abandoned()) {
                outcome.abandoned = true;
                co_return outcome;
            }
            // Replaces the provisional count from scanFolders. With five files of which two have a
            // counterpart, existingFileCount ends at 2 and newFileCount at 3.
            info.newFileCount = 0;
            for (qsizetype i = 0; i < info.files.size(); ++i) {
                // The sizes are held in periodFiles and not in info.files, hence the pairing by
                // index.
                const LegacyLocalFile& file = scanned.periodFiles.at(i);
                FileImportInfo& fileInfo = info.files[i];
                fileInfo.existsRemotely = existsRemotely(medias, file.name, file.sizeBytes);
                if (fileInfo.existsRemotely) {
                    ++info.existingFileCount;
                } else {
                    ++info.newFileCount;
                }
            }
            // A server picture is offered for deletion only when it is dated inside the period
            // and its name matches no file, whatever its date and size, of any old patient
            // matched to its server patient: a picture retouched on the server has another size.
            if (!listedServerPatients.contains(scanned.serverPatient->id)) {
                listedServerPatients.insert(scanned.serverPatient->id);
                // value() returns a temporary, which the const reference keeps alive to the end of
                // this block.
                const QList<LegacyLocalFile>& localFiles =
                    scan.localFilesOfServerPatient.value(scanned.serverPatient->id);
                for (const MediaEntity& media : medias) {
                    // Both ends of the period are included, and the date tested is the server's
                    // own for the picture.
                    if (!period.contains(media.lastModifiedDate)) {
                        continue;
                    }
                    const QString name = CounterpartRule::remoteFileName(media.id);
                    if (!nameMatchesLocally(localFiles, name)) {
                        info.remoteOnlyFiles.append(RemoteFileInfo{name, media});
                    }
                }
            }
            info.remoteOnlyCount = static_cast<int>(info.remoteOnlyFiles.size());
        }

        summary.patients.reserve(scan.patients.size());
        for (ScannedPatient& scanned : scan.patients) {
            const PatientImportInfo& info = scanned.info;
            // Summed in a separate pass, once each patient's counts are final. The patients
            // without a server match, which the loop above skips, are included here.
            summary.filesToImport += info.newFileCount;
            summary.existingFiles += info.existingFileCount;
            summary.remoteOnlyFileCount += info.remoteOnlyCount;
            if (info.existsOnServer) {
                ++summary.existingPatients;
            } else {
                ++summary.patientsToCreate;
            }
            // Must stay last in the loop: info refers to the object that is moved from here.
            summary.patients.append(std::move(scanned.info));
        }
        // Filled only when every step has succeeded, so an abandoned analysis returns without a
        // summary.
        outcome.summary = std::move(summary);
    } catch (...) {
        failed = true;
        outcome.statusMessage = QStringLiteral("Erreur analyse : ") + currentFailureText();
    }
    if (failed) {
        outcome.summary.reset();
    }
    co_return outcome;
}

// Works patient by patient and file by file. A creation or an upload that fails adds an error line
// and the run goes on; a failure outside those inner try blocks ends it.
QCoro::Task<LegacyImportRunOutcome>
LegacyImportWorkflow::performImport(ImportSummary summary, LegacyImportPorts ports,
                                    LegacyImportObserver observer)
{
    LegacyImportRunOutcome outcome;
    // The list grows as patients are created and is returned even when the run is abandoned or
    // fails, so the caller still learns of those added to it.
    outcome.serverPatients = summary.serverPatients;
    try {
        const QString userId = ports.currentUserId();
        ImportResult result;
        QList<PatientImportInfo> runPatients;
        for (const PatientImportInfo& info : summary.patients) {
            // A patient already on the server with nothing new to send is left out of the run and
            // of its progress total.
            if (!(info.existsOnServer && info.newFileCount == 0)) {
                runPatients.append(info);
            }
        }
        const int total = static_cast<int>(runPatients.size());
        int processed = 0;
        QString statusMessage;
        for (const PatientImportInfo& info : runPatients) {
            if (observer.abandoned()) {
                outcome.abandoned = true;
                co_return outcome;
            }
            const QString firstName = info.legacyPatient.firstName;
            const QString lastName = info.legacyPatient.lastName;
            const QString patientLine = QStringLiteral("Import ") + spaced(firstName, lastName);
            statusMessage = patientLine;
            observer.report(fraction(processed, total), statusMessage);

            // Looked up again in the growing list instead of trusting the analysis: when two old
            // namesakes are both missing from the server, the first creates the patient and the
            // second finds it, so no duplicate is made.
            std::optional<PatientEntity> serverPatient =
                findExistingPatient(outcome.serverPatients, info.legacyPatient);
            if (serverPatient) {
                ++result.existingPatients;
            } else {
                QString creationFailure;
                try {
                    // The capitalised names still match the old ones later, because
                    // findExistingPatient lower-cases both sides.
                    QCoro::Task<PatientEntity> creating =
                        ports.createPatient(capitalized(firstName), capitalized(lastName), userId);
                    serverPatient = co_await std::move(creating);
                } catch (...) {
                    creationFailure = currentFailureText();
                }
                if (observer.abandoned()) {
                    outcome.abandoned = true;
                    co_return outcome;
                }
                // Without a server patient there is no id to upload to, so the files are not
                // attempted and the progress moves on by a whole patient.
                if (!serverPatient) {
                    result.errors.append(QStringLiteral("Patient ") + spaced(lastName, firstName) +
                                         QStringLiteral(" : ") + creationFailure);
                    ++result.existingPatients;
                    ++processed;
                    observer.report(fraction(processed, total), statusMessage);
                    continue;
                }
                outcome.serverPatients.append(*serverPatient);
                ++result.createdPatients;
            }

            const int fileCount = static_cast<int>(info.files.size());
            int filesDone = 0;
            // Goes through the files already on the server too, so the "done/total" line counts
            // all the patient's files and not just the uploads.
            for (const FileImportInfo& file : info.files) {
                if (observer.abandoned()) {
                    outcome.abandoned = true;
                    co_return outcome;
                }
                // Relies on the flag set by the analysis; the server is not asked again before an
                // upload.
                if (file.existsRemotely) {
                    ++result.existingFiles;
                } else {
                    QString uploadFailure;
                    bool uploaded = false;
                    try {
                        // The read belongs inside the try block: a file that has vanished or is
                        // not a JPEG then costs one error line and not the whole run.
                        QByteArray bytes = readPicture(ports, file.path);
                        QCoro::Task<MediaEntity> uploading = ports.uploadMedia(
                            std::move(bytes), file.name, serverPatient->id, userId);
                        co_await std::move(uploading);
                        uploaded = true;
                    } catch (...) {
                        uploadFailure = currentFailureText();
                    }
                    if (uploaded) {
                        ++result.importedFiles;
                    } else {
                        result.errors.append(QStringLiteral("Fichier ") + file.name +
                                             QStringLiteral(" (") + spaced(firstName, lastName) +
                                             QStringLiteral(") : ") + uploadFailure);
                        ++result.existingFiles;
                    }
                }
                ++filesDone;
                statusMessage = patientLine + QStringLiteral(" - ") + QString::number(filesDone) +
                                QLatin1Char('/') + QString::number(fileCount);
                // Files count as parts of their patient's step: with one of four patients done and
                // 3 of 6 files sent, this gives (1 + 0.5) / 4 = 0.375. The division cannot meet a
                // zero, since the loop body runs only when there is a file.
                observer.report(fraction(processed + double(filesDone) / fileCount, total),
                                statusMessage);
            }
            ++processed;
            observer.report(fraction(processed, total), statusMessage);
        }
        // The checks in the loops come before each step, so this one covers a page that went away
        // during the last upload.
        if (observer.abandoned()) {
            outcome.abandoned = true;
            co_return outcome;
        }
        observer.report(1, QStringLiteral("Import terminé"));
        outcome.result = result;
        outcome.statusMessage = QStringLiteral("Import terminé");
    } catch (...) {
        // Reached when something outside the inner try blocks throws, such as currentUserId.
        // Patients and pictures already sent stay on the server; nothing is rolled back.
        outcome.result.reset();
        outcome.statusMessage = QStringLiteral("Erreur import : ") + currentFailureText();
    }
    co_return outcome;
}

QList<LegacyImportWorkflow::PictureToDelete>
LegacyImportWorkflow::picturesToDelete(const ImportSummary& summary,
                                       const LegacyImportPeriod& period)
{
    QList<PictureToDelete> pictures;
    for (const PatientImportInfo& info : summary.patients) {
        // Set by the analysis for matched patients only; a patient without it has no server
        // pictures to delete.
        if (!info.remoteId) {
            continue;
        }
        for (const RemoteFileInfo& remoteFile : info.remoteOnlyFiles) {
            // The analysis has already filtered by its own period, so a different period given
            // here can only narrow the selection, never widen it.
            if (period.contains(remoteFile.media.lastModifiedDate)) {
                pictures.append(PictureToDelete{info.legacyPatient, *info.remoteId, remoteFile});
            }
        }
    }
    return withoutRepeats(std::move(pictures));
}

QCoro::Task<LegacyCleanUpOutcome>
LegacyImportWorkflow::cleanRemoteFiles(QList<PictureToDelete> pictures, LegacyImportPorts ports,
                                       LegacyImportObserver observer)
{
    LegacyCleanUpOutcome outcome;
    // Repeated here because the list comes from the caller. It precedes the total, so repeats do
    // not distort the progress; a second deletion would also be answered 404.
    pictures = withoutRepeats(std::move(pictures));
    try {
        const QString userId = ports.currentUserId();
        const int total = static_cast<int>(pictures.size());
        int done = 0;
        for (const PictureToDelete& picture : pictures) {
            if (observer.abandoned()) {
                outcome.abandoned = true;
                co_return outcome;
            }
            bool alreadyGone = false;
            try {
                QCoro::Task<> deleting =
                    ports.deleteMedia(picture.remoteFile.media, picture.patientId, userId);
                co_await std::move(deleting);
            } catch (const ApiServerException& error) {
                // Deleted meanwhile (from another workstation): what the clean-up wanted.
                if (error.statusCode() != 404) {
                    // Passes the error to the outer catch block, which ends the run. Exceptions of
                    // other types go there directly.
                    throw;
                }
                alreadyGone = true;
            }
            // Counts a picture already gone as handled, unlike deletedCount: five pictures with
            // one already gone end at 5/5 with a deletedCount of 4.
            ++done;
            if (!alreadyGone) {
                ++outcome.deletedCount;
            }
            observer.report(fraction(done, total),
                            QStringLiteral("Suppression ") + shownName(picture.legacyPatient) +
                                QStringLiteral(" - ") + QString::number(done) + QLatin1Char('/') +
                                QString::number(total));
        }
        // Reached only after the whole list has been handled; an empty list succeeds at once with
        // nothing deleted.
        outcome.succeeded = true;
        outcome.statusMessage = QStringLiteral("Suppression terminée");
    } catch (...) {
        // succeeded stays false, while deletedCount keeps the number deleted before the failure,
        // so the caller can tell how far the run went.
        outcome.statusMessage = QStringLiteral("Erreur suppression : ") + currentFailureText();
    }
    co_return outcome;
}

} // namespace orvanta
