/*
 * Copies, compares, hashes and prints the record of one picture. The with-methods leave the
 * original untouched and return a changed copy. Equality, hash, JSON and text cover the same five
 * fields, so a new field has to be added to each of them.
 */
#include "src/features/media/mass_import/domain/entities/mass_media_entity.h"

#include "src/features/patient/domain/entities/patient_entity.h"

namespace orvanta {

namespace {
QString optionalText(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("null");
}
} // namespace

MassMediaEntity MassMediaEntity::withSplitTrigger(bool splitTrigger) const
{
    MassMediaEntity copy = *this;
    copy.isSplitTrigger = splitTrigger;
    return copy;
}

MassMediaEntity MassMediaEntity::withOcrPatientNameHint(const std::optional<QString>& hint) const
{
    MassMediaEntity copy = *this;
    copy.ocrPatientNameHint = hint;
    return copy;
}

QVariantMap MassMediaEntity::toJson() const
{
    // A missing hint keeps its key, with a null value.
    return {{QStringLiteral("path"), path},
            {QStringLiteral("name"), name},
            {QStringLiteral("lastModifiedDate"), isoDateTimeWithMilliseconds(lastModifiedDate)},
            {QStringLiteral("isSplitTrigger"), isSplitTrigger},
            {QStringLiteral("ocrPatientNameHint"),
             ocrPatientNameHint ? QVariant(*ocrPatientNameHint) : QVariant()}};
}

QString MassMediaEntity::toString() const
{
    // One arg call fills all the places in a single pass, so a path that contains "%2" is printed
    // as it is.
    return QStringLiteral("MassMediaEntity(path: %1, name: %2, lastModifiedDate: %3, "
                          "isSplitTrigger: %4, ocrPatientNameHint: %5)")
        .arg(path, name, isoDateTimeWithMilliseconds(lastModifiedDate),
             isSplitTrigger ? QStringLiteral("true") : QStringLiteral("false"),
             optionalText(ocrPatientNameHint));
}

bool MassMediaEntity::operator==(const MassMediaEntity& other) const
{
    return path == other.path && name == other.name && lastModifiedDate == other.lastModifiedDate &&
           isSplitTrigger == other.isSplitTrigger && ocrPatientNameHint == other.ocrPatientNameHint;
}

size_t qHash(const MassMediaEntity& media, size_t seed)
{
    // Equal dates may be held in different time zones, so the instant is hashed. has_value keeps a
    // missing hint apart from an empty one, as equality does.
    return qHashMulti(seed, media.path, media.name, media.lastModifiedDate.toMSecsSinceEpoch(),
                      media.isSplitTrigger, media.ocrPatientNameHint.value_or(QString()),
                      media.ocrPatientNameHint.has_value());
}

} // namespace orvanta
