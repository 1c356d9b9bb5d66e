#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class QWidget;

namespace orvanta {

// Turns the comparison page into one PNG picture and hands it out: to a file the user chooses
// or to the clipboard, reduced so that its longer side is at most 1200 px. Keeps nothing.
class ComparisonExportService {
public:
    static constexpr int kMaxLongerSidePx = 1200;
    static inline const QString kSaveDialogTitle = QStringLiteral("Exporter");

    ComparisonExportService() = default;
    virtual ~ComparisonExportService() = default;
    ComparisonExportService(const ComparisonExportService&) = delete;
    ComparisonExportService& operator=(const ComparisonExportService&) = delete;

    // The widget as it is drawn now, at its window's device pixel ratio, as PNG. Throws
    // std::runtime_error when it cannot be drawn or encoded.
    virtual QByteArray capturePng(QWidget* boundary);
    // Asks for a path with the save dialog "Exporter", proposing the name, and writes the
    // reduced picture there (a file there is replaced). False when the dialog was cancelled.
    // Throws when the file cannot be written.
    virtual QCoro::Task<bool> saveToFile(QWidget* context, QByteArray bytes,
                                         QString proposedFileName);
    // Puts the reduced picture on the clipboard as one PNG item.
    virtual QCoro::Task<> copyToClipboard(QByteArray bytes);

    // Bytes whose picture is larger than 1200 px on its longer side, reduced to that (each
    // side rounded to the nearest pixel) with cubic interpolation and encoded as PNG; any other
    // bytes, and bytes that do not decode, unchanged.
    static QByteArray resize(const QByteArray& bytes);
    // resize on a worker thread: decoding, reducing and encoding a large page takes a while.
    static QCoro::Task<QByteArray> resizeInBackground(QByteArray bytes);
    // "Comparaison Martin Léa.png" for Léa Martin, cleaned as one file name (cleanFileName):
    // names never make it leave the folder the dialog opens in nor hold a line break.
    static QString proposedFileName(const PatientEntity& patient);
};

} // namespace orvanta
