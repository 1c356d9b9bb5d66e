/*
 * Declares the startup sequence that fills the service locator and its separate steps. Callers
 * await init() before looking services up; the steps are coroutines so that those with
 * asynchronous work can be awaited in the same way.
 */
#pragma once

#include <QCoroTask>

namespace orvanta {

// Fills the service locator, one step per feature, in this fixed order.
QCoro::Task<> init();

QCoro::Task<> initCore();
QCoro::Task<> initFeatureLog();
QCoro::Task<> initFeatureUserSettings();
QCoro::Task<> initFeatureAuth();
QCoro::Task<> initFeatureApiServer();
QCoro::Task<> initFeaturePatient();
// Runs the three image processing steps below itself, so init() does not call them directly.
QCoro::Task<> initFeatureImageProcessing();
QCoro::Task<> initFeatureImageProcessingOcr();
QCoro::Task<> initFeatureImageProcessingAnalysis();
QCoro::Task<> initFeatureImageProcessingExternalSourceCapture();
QCoro::Task<> initFeatureMedia();
QCoro::Task<> initFeatureGateway();
QCoro::Task<> initFeatureConnectivity();
QCoro::Task<> initFeatureApi();
QCoro::Task<> initFeatureAccessGate();
QCoro::Task<> initExternal();

} // namespace orvanta
