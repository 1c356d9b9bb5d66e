#pragma once

#include <QString>

#include <stdexcept>

namespace orvanta {

// An id that cannot travel as one path segment: empty, "." or "..". Such a segment would be
// dropped or resolved against its parent on the way, so the request would reach another
// resource; the call fails before anything is sent.
class InvalidPathSegmentException : public std::invalid_argument {
public:
    explicit InvalidPathSegmentException(const QString& id);

    const QString& id() const { return m_id; }

private:
    QString m_id;
};

} // namespace orvanta
