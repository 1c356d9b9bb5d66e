#pragma once

#include <QVariant>
#include <QVariantMap>

#include <stdexcept>

namespace orvanta {

class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value itself when it is a JSON object; otherwise a FormatException
// "Expected JSON object but got <type>".
QVariantMap requireJsonMap(const QVariant& value);
QString jsonTypeName(const QVariant& value);

} // namespace orvanta
