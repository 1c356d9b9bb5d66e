/*
 * Stores services under a pair of type and instance name and builds them on request. Registration
 * wraps a typed constructor or object into a type-erased Entry, put files it, and get finds it and
 * casts it back to the requested type. A lazy constructor usually calls get for its own
 * dependencies, so one lookup can build a whole chain. Such chains must not form a cycle, because
 * an instance is stored only after its constructor returns.
 */
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <utility>

namespace orvanta {

class ServiceNotFoundException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The process-wide registry of services, looked up by type and an optional instance name.
// Kinds: lazy (built at the first lookup, then shared), factory (new object per lookup) and
// created (built while registering).
class ServiceLocator {
public:
    enum class Kind { Lazy, Factory, Created };

    // T is named explicitly by callers, since it cannot be deduced from a lambda. Returning an
    // implementation converts it to shared_ptr<T> here, before the type is erased.
    template <typename T> using Constructor = std::function<std::shared_ptr<T>()>;

    template <typename T>
    void registerLazySingleton(Constructor<T> constructor, const QString& instanceName = {})
    {
        Entry entry;
        entry.kind = Kind::Lazy;
        // Erasing from exactly shared_ptr<T> makes the cast back in get valid; the shared pointer
        // still destroys the object correctly through void.
        entry.constructor = [constructor = std::move(constructor)]() {
            return std::static_pointer_cast<void>(constructor());
        };
        put<T>(instanceName, std::move(entry));
    }

    template <typename T>
    void registerFactory(Constructor<T> constructor, const QString& instanceName = {})
    {
        Entry entry;
        entry.kind = Kind::Factory;
        entry.constructor = [constructor = std::move(constructor)]() {
            return std::static_pointer_cast<void>(constructor());
        };
        put<T>(instanceName, std::move(entry));
    }

    template <typename T>
    void registerSingleton(std::shared_ptr<T> instance, const QString& instanceName = {})
    {
        Entry entry;
        entry.kind = Kind::Created;
        // No constructor is stored, so the instance must not be null: get would otherwise call an
        // empty function, which throws std::bad_function_call.
        entry.instance = std::static_pointer_cast<void>(std::move(instance));
        put<T>(instanceName, std::move(entry));
    }

    template <typename T> std::shared_ptr<T> get(const QString& instanceName = {})
    {
        auto it = m_entries.find(Key{std::type_index(typeid(T)), instanceName});
        if (it == m_entries.end()) {
            throw ServiceNotFoundException(describe<T>(instanceName) + " is not registered");
        }
        Entry& entry = it->second;
        if (entry.kind == Kind::Factory) {
            return std::static_pointer_cast<T>(entry.constructor());
        }
        // A constructor that returns null leaves the entry unbuilt, and it runs again at the next
        // lookup.
        if (!entry.instance) {
            entry.instance = entry.constructor();
        }
        return std::static_pointer_cast<T>(entry.instance);
    }

    template <typename T> bool isRegistered(const QString& instanceName = {}) const
    {
        // Checks the registration without building anything.
        return m_entries.count(Key{std::type_index(typeid(T)), instanceName}) > 0;
    }

    template <typename T> void unregister(const QString& instanceName = {})
    {
        // Drops the locator's own reference; an object still held elsewhere lives on.
        const auto erased = m_entries.erase(Key{std::type_index(typeid(T)), instanceName});
        if (erased == 0) {
            throw ServiceNotFoundException(describe<T>(instanceName) + " is not registered");
        }
    }

    // Every entry, in registration order, as a lookup that builds it (for tests).
    struct Registration {
        std::string typeName;
        QString instanceName;
        Kind kind;
        // Builds a lazy entry and keeps it; for a factory the new object is thrown away.
        std::function<void()> resolve;
        // Looks the entry up as sl().get would: a factory builds a new object each time.
        std::function<std::shared_ptr<void>()> lookup;
    };
    std::vector<Registration> registrations();

    // Counts distinct pairs of type and name, so the main and gateway logs count as two.
    int count() const { return static_cast<int>(m_entries.size()); }
    void reset()
    {
        m_entries.clear();
        m_order.clear();
    }

private:
    struct Key {
        std::type_index type;
        QString name;
        // Orders by type first and by name within a type, which lets one interface have several
        // named entries in the map.
        bool operator<(const Key& other) const
        {
            if (type != other.type) {
                return type < other.type;
            }
            return name < other.name;
        }
    };
    struct Entry {
        Kind kind = Kind::Lazy;
        std::function<std::shared_ptr<void>()> constructor;
        std::shared_ptr<void> instance;
    };

    template <typename T> void put(const QString& instanceName, Entry entry)
    {
        Key key{std::type_index(typeid(T)), instanceName};
        // Registering a key again replaces its entry, including a built instance, but keeps its
        // first position: A, B, A leaves the order A, B with the second A in the map.
        if (!m_entries.count(key)) {
            m_order.push_back({key, typeid(T).name()});
        }
        m_entries.insert_or_assign(key, std::move(entry));
    }

    template <typename T> static std::string describe(const QString& instanceName)
    {
        // The type appears under its raw typeid name, not demangled. The instance part is added
        // just for named lookups, such as " (instance gatewayLog)".
        std::string text = std::string("Service ") + typeid(T).name();
        if (!instanceName.isEmpty()) {
            text += " (instance " + instanceName.toStdString() + ")";
        }
        return text;
    }

    std::map<Key, Entry> m_entries;
    // The map sorts by key, so registration order has to be kept separately, together with the raw
    // type name that registrations() demangles.
    std::vector<std::pair<Key, std::string>> m_order;
};

// The application's one locator.
ServiceLocator& sl();

} // namespace orvanta
