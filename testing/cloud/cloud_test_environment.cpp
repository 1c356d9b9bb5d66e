/*
 * Brings up the fake server, the configuration, the secure store and the cloud singletons in the
 * order they depend on each other, and takes the process-wide parts down again.
 */
#include "testing/cloud/cloud_test_environment.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_firestore.h"
#include "platform/cloud/cloud_functions.h"
#include "platform/storage/app_config.h"
#include "testing/cloud/cloud_test_config.h"

#include "platform/async/wait_for.h"

#include <QCoroTask>

#include <stdexcept>

namespace orvanta::testing {

CloudTestEnvironment::CloudTestEnvironment()
    : m_cloud(std::make_unique<FakeCloud>())
    , m_store(std::make_shared<InMemorySecureStore>())
{
    if (!m_cloud->start()) {
        throw std::runtime_error("The fake cloud could not listen on 127.0.0.1");
    }
    // Comes after start(), which settles the port, and before restart(), which initialises the
    // cloud back end from the current configuration.
    writeCloudConfig(*m_cloud);
    SecureStore::setDefaultStore(m_store);
    restart();
}

CloudTestEnvironment::~CloudTestEnvironment()
{
    CloudApp::resetForTesting();
    CloudFirestore::resetForTesting();
    CloudFunctions::resetForTesting();
    SecureStore::setDefaultStore(nullptr);
}

void CloudTestEnvironment::restart()
{
    // The old singletons go first, so that initializeApp() does not meet state from the previous
    // run.
    CloudApp::resetForTesting();
    CloudFirestore::resetForTesting();
    CloudFunctions::resetForTesting();
    orvanta::waitFor(CloudApp::initializeApp(CloudOptions::fromConfig(AppConfig::current())));
}

void CloudTestEnvironment::signIn(const FakeCloudAccount& account)
{
    // The account has to exist on the server before the sign-in request reaches it.
    m_cloud->addAccount(account);
    orvanta::waitFor(
        CloudAuth::instance()->signInWithEmailAndPassword(account.email, account.password));
}

} // namespace orvanta::testing
