#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_export.h"
#include "engine/method_call.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace orvanta {

class PluginRegistry;

// What one plug-in gets at registration: the messenger, and a place for its delegates.
class ORVANTA_ENGINE_EXPORT PluginRegistrar {
public:
    PluginRegistrar(PluginRegistry* registry, QString key);

    const QString& key() const { return m_key; }
    BinaryMessenger* messenger() const;

    // The registry keeps the delegate alive and routes the channel's calls to it.
    void addMethodCallDelegate(std::shared_ptr<MethodCallDelegate> delegate,
                               const MethodChannel& channel);

private:
    PluginRegistry* m_registry = nullptr;
    QString m_key;
};

// Hands out one registrar per plug-in key and owns the delegates for the process's life.
class ORVANTA_ENGINE_EXPORT PluginRegistry {
public:
    virtual ~PluginRegistry();

    std::unique_ptr<PluginRegistrar> registrarForPlugin(const QString& key);
    const QStringList& requestedKeys() const { return m_requestedKeys; }

    void keepDelegate(std::shared_ptr<MethodCallDelegate> delegate, const QString& channel);

private:
    QStringList m_requestedKeys;
    std::vector<std::shared_ptr<MethodCallDelegate>> m_delegates;
    QStringList m_channels;
};

} // namespace orvanta
