#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// The "error" object of a server error body.
struct ServerErrorDetailModel {
    QString code;
    QString message;

    static ServerErrorDetailModel fromJson(const QVariantMap& json);
    QVariantMap toJson() const;
    QString toString() const;

    bool operator==(const ServerErrorDetailModel&) const = default;
};

// Body of every server answer with status 400 or more, when the server produced it.
struct ServerErrorModel {
    ServerErrorDetailModel error;

    static ServerErrorModel fromJson(const QVariantMap& json);
    QVariantMap toJson() const;
    QString toString() const;

    bool operator==(const ServerErrorModel&) const = default;
};

size_t qHash(const ServerErrorDetailModel& model, size_t seed = 0);
size_t qHash(const ServerErrorModel& model, size_t seed = 0);

} // namespace orvanta
