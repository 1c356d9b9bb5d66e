#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The text read on one picture: the raw recognised text from the repository, or only the
// name-like lines once cleaned for a patient name.
struct OcrResultEntity {
    QString path;
    std::optional<QString> text;

    bool operator==(const OcrResultEntity&) const = default;
};

} // namespace orvanta
