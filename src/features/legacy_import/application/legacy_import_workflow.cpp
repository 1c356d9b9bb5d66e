#include "src/features/legacy_import/application/legacy_import_workflow.h"

#include "platform/async/fire_and_forget.h"
#include "src/features/legacy_import/data/legacy_database_reader.h"
#include "src/features/legacy_import/data/legacy_picture_folder.h"
#include "src/features/legacy_import/domain/counterpart_rule.h"
#include "src/features/legacy_import/domain/legacy_data_exception.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace orvanta {

namespace {

QString spaced(const QString& first, const QString& second)
{
    return first + QLatin1Char(' ') + second;
}

QString currentFailureText()
{
    return describeException(std::current_exception());
}

qint64 microseconds(const QDateTime& date)
{
    return date.toMSecsSinceEpoch() * 1000;
}

double fraction(double done, int total)
{
    return total > 0 ? done / total : 1.0;
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw LegacyDataException(QStringLiteral("Impossible de lire le fichier ") + path +
                                  QStringLiteral(" : ") + file.errorString());
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw LegacyDataException(QStringLiteral("Impossible de lire le fichier ") + path +
                                  QStringLiteral(" : ") + file.errorString());
    }
    return bytes;
}

bool existsLocally(const QList<LegacyLocalFile>& localFiles, const QString& remoteFileName,
                   qint64 remoteSizeBytes)
{
    return std::any_of(localFiles.begin(), localFiles.end(), [&](const LegacyLocalFile& file) {
        return CounterpartRule::areCounterparts(file.name, file.sizeBytes, remoteFileName,
                                                remoteSizeBytes);
    });
}

int detailsGroup(const PatientImportInfo& info)
{
    if (!info.existsOnServer) {
        return 0;
    }
    return info.newFileCount > 0 ? 1 : 2;
}

} // namespace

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

bool LegacyImportWorkflow::existsRemotely(const QList<MediaEntity>& medias,
                                          const QString& localFileName, qint64 localSizeBytes)
{
    return std::any_of(medias.begin(), medias.end(), [&](const MediaEntity& media) {
        return CounterpartRule::areCounterparts(
            localFileName, localSizeBytes, CounterpartRule::remoteFileName(media.id), media.size);
    });
}

QString LegacyImportWorkflow::capitalized(const QString& name)
{
    if (name.isEmpty()) {
        return name;
    }
    return name.left(1).toUpper() + name.mid(1);
}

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

QCoro::Task<LegacyAnalysisOutcome>
LegacyImportWorkflow::prepareSummary(QString rootPath, LegacyImportPeriod period,
                                     LegacyImportPorts ports, LegacyImportObserver observer)
{
    LegacyAnalysisOutcome outcome;
    const QString databasePath =
        rootPath + QLatin1Char('/') + LegacyDatabaseReader::kDatabaseFileName;
    if (!QFileInfo(databasePath).isFile()) {
        outcome.statusMessage = kDatabaseMissing;
        co_return outcome;
    }
    bool failed = false;
    try {
        observer.report(0, QStringLiteral("Ouverture de la base de données"));
        observer.report(0, QStringLiteral("Récupération des patients"));
        const QList<LegacyPatient> legacyPatients = LegacyDatabaseReader::readPatients(
            databasePath, [&observer](int row, int rowCount, const LegacyPatient& patient) {
                observer.report(fraction(row, rowCount),
                                spaced(patient.firstName, patient.lastName));
            });

        observer.report(0, QStringLiteral("Récupération des patients existants"));
        const QString userId = ports.currentUserId();
        QCoro::Task<QList<PatientEntity>> loadingPatients = ports.getPatients(userId);
        ImportSummary summary;
        summary.serverPatients = co_await std::move(loadingPatients);
        if (observer.abandoned()) {
            outcome.abandoned = true;
            co_return outcome;
        }

        observer.report(0, QStringLiteral("Analyse des données"));
        const qint64 startUs = microseconds(period.start);
        const qint64 endUs = microseconds(period.end);
        const int patientCount = static_cast<int>(legacyPatients.size());
        for (int i = 0; i < patientCount; ++i) {
            const LegacyPatient& legacyPatient = legacyPatients.at(i);
            observer.report(fraction(i + 1, patientCount),
                            QStringLiteral("Analyse ") +
                                spaced(legacyPatient.firstName, legacyPatient.lastName));
            const QList<LegacyLocalFile> allFiles =
                LegacyPictureFolder::listFiles(rootPath, legacyPatient.id);
            const QList<LegacyLocalFile> periodFiles =
                LegacyPictureFolder::picturesInPeriod(allFiles, startUs, endUs);
            if (periodFiles.isEmpty()) {
                continue;
            }
            PatientImportInfo info;
            info.legacyPatient = legacyPatient;
            info.localId = LegacyPictureFolder::paddedId(legacyPatient.id);

            const std::optional<PatientEntity> serverPatient =
                findExistingPatient(summary.serverPatients, legacyPatient);
            QList<MediaEntity> medias;
            if (serverPatient) {
                info.existsOnServer = true;
                info.remoteId = serverPatient->id;
                try {
                    QCoro::Task<QList<MediaEntity>> loadingMedias =
                        ports.getMedias(serverPatient->id, userId);
                    medias = co_await std::move(loadingMedias);
                } catch (...) {
                    // Analysed as a patient without server pictures.
                    medias.clear();
                }
                if (observer.abandoned()) {
                    outcome.abandoned = true;
                    co_return outcome;
                }
            }

            for (const LegacyLocalFile& file : periodFiles) {
                FileImportInfo fileInfo;
                fileInfo.name = file.name;
                fileInfo.path = file.path;
                fileInfo.existsRemotely =
                    serverPatient.has_value() && existsRemotely(medias, file.name, file.sizeBytes);
                info.files.append(fileInfo);
                if (fileInfo.existsRemotely) {
                    ++info.existingFileCount;
                } else {
                    ++info.newFileCount;
                }
            }
            // A server picture is offered for deletion only when it is dated inside the period
            // and no file of the patient's folder, whatever its date, is its counterpart.
            for (const MediaEntity& media : medias) {
                if (!period.contains(media.lastModifiedDate)) {
                    continue;
                }
                const QString name = CounterpartRule::remoteFileName(media.id);
                if (!existsLocally(allFiles, name, media.size)) {
                    info.remoteOnlyFiles.append(RemoteFileInfo{name, media});
                }
            }
            info.remoteOnlyCount = static_cast<int>(info.remoteOnlyFiles.size());

            summary.filesToImport += info.newFileCount;
            summary.existingFiles += info.existingFileCount;
            summary.remoteOnlyFileCount += info.remoteOnlyCount;
            if (info.existsOnServer) {
                ++summary.existingPatients;
            } else {
                ++summary.patientsToCreate;
            }
            summary.patients.append(info);
        }
        outcome.summary = summary;
    } catch (...) {
        failed = true;
        outcome.statusMessage = QStringLiteral("Erreur analyse : ") + currentFailureText();
    }
    if (failed) {
        outcome.summary.reset();
    }
    co_return outcome;
}

QCoro::Task<LegacyImportRunOutcome>
LegacyImportWorkflow::performImport(ImportSummary summary, LegacyImportPorts ports,
                                    LegacyImportObserver observer)
{
    LegacyImportRunOutcome outcome;
    outcome.serverPatients = summary.serverPatients;
    try {
        const QString userId = ports.currentUserId();
        ImportResult result;
        QList<PatientImportInfo> runPatients;
        for (const PatientImportInfo& info : summary.patients) {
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

            std::optional<PatientEntity> serverPatient =
                findExistingPatient(outcome.serverPatients, info.legacyPatient);
            if (serverPatient) {
                ++result.existingPatients;
            } else {
                QString creationFailure;
                try {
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
            for (const FileImportInfo& file : info.files) {
                if (observer.abandoned()) {
                    outcome.abandoned = true;
                    co_return outcome;
                }
                if (file.existsRemotely) {
                    ++result.existingFiles;
                } else {
                    QString uploadFailure;
                    bool uploaded = false;
                    try {
                        QByteArray bytes = readWholeFile(file.path);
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
                observer.report(fraction(processed + double(filesDone) / fileCount, total),
                                statusMessage);
            }
            ++processed;
            observer.report(fraction(processed, total), statusMessage);
        }
        if (observer.abandoned()) {
            outcome.abandoned = true;
            co_return outcome;
        }
        observer.report(1, QStringLiteral("Import terminé"));
        outcome.result = result;
        outcome.statusMessage = QStringLiteral("Import terminé");
    } catch (...) {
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
        if (!info.remoteId) {
            continue;
        }
        for (const RemoteFileInfo& remoteFile : info.remoteOnlyFiles) {
            if (period.contains(remoteFile.media.lastModifiedDate)) {
                pictures.append(PictureToDelete{info.legacyPatient, *info.remoteId, remoteFile});
            }
        }
    }
    return pictures;
}

QCoro::Task<LegacyCleanUpOutcome>
LegacyImportWorkflow::cleanRemoteFiles(QList<PictureToDelete> pictures, LegacyImportPorts ports,
                                       LegacyImportObserver observer)
{
    LegacyCleanUpOutcome outcome;
    try {
        const QString userId = ports.currentUserId();
        const int total = static_cast<int>(pictures.size());
        for (const PictureToDelete& picture : pictures) {
            if (observer.abandoned()) {
                outcome.abandoned = true;
                co_return outcome;
            }
            QCoro::Task<> deleting =
                ports.deleteMedia(picture.remoteFile.media, picture.patientId, userId);
            co_await std::move(deleting);
            ++outcome.deletedCount;
            observer.report(
                fraction(outcome.deletedCount, total),
                QStringLiteral("Suppression ") +
                    spaced(picture.legacyPatient.firstName, picture.legacyPatient.lastName) +
                    QStringLiteral(" - ") + QString::number(outcome.deletedCount) +
                    QLatin1Char('/') + QString::number(total));
        }
        outcome.succeeded = true;
        outcome.statusMessage = QStringLiteral("Suppression terminée");
    } catch (...) {
        outcome.statusMessage = QStringLiteral("Erreur suppression : ") + currentFailureText();
    }
    co_return outcome;
}

} // namespace orvanta
