#pragma once

#include "engine/engine_export.h"

#include <QVariant>

namespace orvanta {

// Channel values are null, bool, 64-bit integer, double, text, bytes, list and map with text
// keys. Every value that crosses a channel is brought to exactly these types; integers and
// doubles stay distinct. Anything else is refused with std::invalid_argument.
class ORVANTA_ENGINE_EXPORT MethodCodec {
public:
    static QVariant normalize(const QVariant& value);
};

} // namespace orvanta
