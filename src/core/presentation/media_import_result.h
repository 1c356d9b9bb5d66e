#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvanta {

// One file that an import could not bring in.
struct MediaImportError {
    QString filePath;
    // French text of the failure.
    QString message;

    bool operator==(const MediaImportError&) const = default;
};

// The outcome of a picture import.
struct MediaImportResult {
    int successCount = 0;
    // The date of the last uploaded picture; none when nothing was uploaded.
    std::optional<QDateTime> lastMediaDate;
    // In import order.
    QList<MediaImportError> errors;

    bool operator==(const MediaImportResult&) const = default;
};

} // namespace orvanta
