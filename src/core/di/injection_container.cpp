/*
 * Runs the registration steps one after another, each finishing before the next begins. An
 * exception in a step ends the sequence and leaves the locator partly filled.
 */
#include "src/core/di/injection_container.h"

namespace orvanta {

QCoro::Task<> init()
{
    co_await initCore();
    co_await initFeatureLog();
    co_await initFeatureUserSettings();
    co_await initFeatureAuth();
    co_await initFeatureApiServer();
    co_await initFeaturePatient();
    co_await initFeatureImageProcessing();
    co_await initFeatureMedia();
    co_await initFeatureGateway();
    co_await initFeatureConnectivity();
    co_await initFeatureApi();
    co_await initFeatureAccessGate();
    // Comes last, so earlier steps may refer to its registrations just inside lazy lambdas, not
    // while they run.
    co_await initExternal();
}

QCoro::Task<> initFeatureImageProcessing()
{
    co_await initFeatureImageProcessingOcr();
    co_await initFeatureImageProcessingAnalysis();
    co_await initFeatureImageProcessingExternalSourceCapture();
}

} // namespace orvanta
