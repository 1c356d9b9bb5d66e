#pragma once

#include <QString>

namespace orvanta {

// One running application as the capture channel lists it.
struct RunningAppEntity {
    // The name the system shows; empty when the channel gave none.
    QString displayName;
    // The application's identifier; empty when the channel gave none.
    QString id;
};

} // namespace orvanta
