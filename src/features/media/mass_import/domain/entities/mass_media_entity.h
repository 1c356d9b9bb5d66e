#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvanta {

// One picked local picture of the mass import; its path is its identity.
struct MassMediaEntity {
    QString path;
    // The file name with its extension.
    QString name;
    // The date read from the file name, else the file's modification time (local).
    QDateTime lastModifiedDate;
    bool isSplitTrigger = false;
    // The name lines recognised on this picture.
    std::optional<QString> ocrPatientNameHint;

    MassMediaEntity withSplitTrigger(bool splitTrigger) const;
    MassMediaEntity withOcrPatientNameHint(const std::optional<QString>& hint) const;

    QVariantMap toJson() const;
    QString toString() const;

    bool operator==(const MassMediaEntity& other) const;
};

size_t qHash(const MassMediaEntity& media, size_t seed = 0);

} // namespace orvanta
