#pragma once

#include "platform/cloud/cloud_options.h"

#include <QCoroTask>

namespace orvanta {

// The cloud back end's default application: the project options every cloud service uses.
class CloudApp {
public:
    static QCoro::Task<> initializeApp(CloudOptions options);
    static bool isInitialized();
    static const CloudOptions& options();
    // Tests start over with other options.
    static void resetForTesting();
};

} // namespace orvanta
