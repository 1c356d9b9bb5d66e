#pragma once

#include "platform/cloud/cloud_options.h"

#include <QCoroTask>

namespace orvanta {

// The cloud back end's default application: the project options every cloud service uses.
class CloudApp {
public:
    // Keeps the options and restores the user that an earlier run left signed in. With empty
    // options (no API key or project id) every cloud operation that would send something fails
    // at once.
    static QCoro::Task<> initializeApp(CloudOptions options);
    static bool isInitialized();
    static const CloudOptions& options();
    // Tests start over with other options: forgets the options and the signed-in user held in
    // memory (the secure store keeps what it holds).
    static void resetForTesting();
};

} // namespace orvanta
