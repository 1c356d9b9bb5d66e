#include "native_plugins/lumacheck/linux/lumacheck_plugin.h"

#include "engine/plugin_registry.h"
#include "native_plugins/lumacheck/linux/luminance_analysis.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace orvanta {

namespace {

// A threshold is a double; an integer number is taken as the same value. Booleans and every
// other kind are refused.
bool readNumber(const QVariantMap& arguments, const QString& key, double* value)
{
    const auto found = arguments.constFind(key);
    if (found == arguments.constEnd()) {
        return false;
    }
    switch (found->typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
        *value = found->toDouble();
        return true;
    default:
        return false;
    }
}

// Reads the call's argument in the order path, darkThreshold, brightThreshold,
// uniformityThreshold, darkRatioLimit, brightRatioLimit. Extra keys are ignored.
bool readArguments(const QVariant& argument, QString* path, LuminanceThresholds* thresholds)
{
    if (argument.typeId() != QMetaType::QVariantMap) {
        return false;
    }
    const QVariantMap arguments = argument.toMap();
    const auto foundPath = arguments.constFind(QStringLiteral("path"));
    if (foundPath == arguments.constEnd() || foundPath->typeId() != QMetaType::QString) {
        return false;
    }
    *path = foundPath->toString();
    return readNumber(arguments, QStringLiteral("darkThreshold"), &thresholds->darkThreshold) &&
           readNumber(arguments, QStringLiteral("brightThreshold"), &thresholds->brightThreshold) &&
           readNumber(arguments, QStringLiteral("uniformityThreshold"),
                      &thresholds->uniformityThreshold) &&
           readNumber(arguments, QStringLiteral("darkRatioLimit"), &thresholds->darkRatioLimit) &&
           readNumber(arguments, QStringLiteral("brightRatioLimit"), &thresholds->brightRatioLimit);
}

} // namespace

LumacheckPlugin::LumacheckPlugin()
    : m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

LumacheckPlugin::~LumacheckPlugin()
{
    m_pool->waitForDone();
}

void LumacheckPlugin::registerWithRegistrar(PluginRegistrar* registrar)
{
    MethodChannel channel(QString::fromLatin1(kChannelName), registrar->messenger());
    auto instance = std::make_shared<LumacheckPlugin>();
    instance->m_channel.emplace(channel);
    registrar->addMethodCallDelegate(instance, channel);
}

void LumacheckPlugin::handleMethodCall(const MethodCall& call, const MethodResult& result)
{
    if (call.method != QLatin1String("analyzeImage")) {
        result.notImplemented();
        return;
    }
    QString path;
    LuminanceThresholds thresholds;
    if (!readArguments(call.arguments, &path, &thresholds)) {
        result.error(QStringLiteral("INVALID_ARGUMENTS"), QStringLiteral("Invalid arguments"));
        return;
    }
    // Decoding a large photo takes a tenth of a second: do it on a worker, never on the thread
    // that draws the windows, and answer from the main thread once it is done.
    QtConcurrent::run(m_pool.get(), &analyzeLuminance, path, thresholds)
        .then(QCoreApplication::instance(),
              [result](const LuminanceAnalysis& analysis) { result.success(analysis.toMap()); });
}

} // namespace orvanta
