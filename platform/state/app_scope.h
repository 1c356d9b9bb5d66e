#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace orvanta {

class AppScope;

// How long a holder of the scope lives: for the whole process, or while one user is signed in
// (sign-out discards it and the next read builds a new one).
enum class ScopeLifetime { Process, SignedInUser };

// Describes one holder of the scope, or a family of them: how to build it, how long it lives
// and, for a holder that lives for the process, what a sign-out puts back (nothing when empty).
// Define providers once, as function-local statics; the scope tells them apart by address.
template <typename T, typename... KeyArgs> class ProviderDescription {
public:
    using Create = std::function<std::shared_ptr<T>(AppScope& scope, const KeyArgs&... key)>;
    using Reset = std::function<void(T& holder)>;

    ProviderDescription(QString name, ScopeLifetime lifetime, Create create,
                        Reset resetAtSignOut = {})
        : m_name(std::move(name))
        , m_lifetime(lifetime)
        , m_create(std::move(create))
        , m_resetAtSignOut(std::move(resetAtSignOut))
    {}
    ProviderDescription(const ProviderDescription&) = delete;
    ProviderDescription& operator=(const ProviderDescription&) = delete;

    const QString& name() const { return m_name; }
    ScopeLifetime lifetime() const { return m_lifetime; }
    std::shared_ptr<T> create(AppScope& scope, const KeyArgs&... key) const
    {
        return m_create(scope, key...);
    }
    const Reset& resetAtSignOut() const { return m_resetAtSignOut; }

private:
    QString m_name;
    ScopeLifetime m_lifetime;
    Create m_create;
    Reset m_resetAtSignOut;
};

// One holder.
template <typename T> using Provider = ProviderDescription<T>;

// A family of holders keyed by a value (a patient id, a patient): the first read of a key
// builds that key's holder, later reads of an equal key get the same one. Key needs == and
// qHash.
template <typename T, typename Key> using FamilyProvider = ProviderDescription<T, Key>;

// The application-wide state scope: owns the state holders that screens, services and the
// pushed-event handler share, builds each one at its first read, and at sign-out discards the
// holders that belong to the signed-in user and puts back the process-wide ones that ask for
// it. Lives on the UI thread; nothing is locked.
class AppScope {
public:
    AppScope() = default;
    AppScope(const AppScope&) = delete;
    AppScope& operator=(const AppScope&) = delete;

    // The scope the root view runs under.
    static AppScope& instance();

    // The provider's holder, built now when it does not exist yet. A constructor that throws
    // leaves nothing behind and reaches the caller.
    template <typename T> std::shared_ptr<T> read(const Provider<T>& provider)
    {
        auto it = m_slots.find(&provider);
        if (it != m_slots.end() && it->second.holder) {
            return std::static_pointer_cast<T>(it->second.holder);
        }
        std::shared_ptr<T> built = provider.create(*this);
        Slot& slot = m_slots[&provider];
        slot.lifetime = provider.lifetime();
        slot.holder = built;
        if (const auto& reset = provider.resetAtSignOut()) {
            slot.reset = [reset](void* holder) {
                reset(*static_cast<T*>(holder));
            };
        }
        return built;
    }

    template <typename T, typename Key>
    std::shared_ptr<T> read(const FamilyProvider<T, Key>& family, const Key& key)
    {
        Members<T, Key>& members = familyMembers(family);
        auto it = members.find(key);
        if (it != members.end()) {
            return it.value();
        }
        std::shared_ptr<T> built = family.create(*this, key);
        familyMembers(family).insert(key, built);
        return built;
    }

    // The holder when it exists, else null; builds nothing.
    template <typename T> std::shared_ptr<T> peek(const Provider<T>& provider) const
    {
        auto it = m_slots.find(&provider);
        return it == m_slots.end() ? nullptr : std::static_pointer_cast<T>(it->second.holder);
    }

    template <typename T, typename Key>
    std::shared_ptr<T> peek(const FamilyProvider<T, Key>& family, const Key& key) const
    {
        auto it = m_slots.find(&family);
        if (it == m_slots.end() || !it->second.holder) {
            return nullptr;
        }
        const auto& members = *std::static_pointer_cast<Members<T, Key>>(it->second.holder);
        return members.value(key);
    }

    // Every existing holder of a family.
    template <typename T, typename Key>
    QList<std::shared_ptr<T>> members(const FamilyProvider<T, Key>& family) const
    {
        auto it = m_slots.find(&family);
        if (it == m_slots.end() || !it->second.holder) {
            return {};
        }
        return std::static_pointer_cast<Members<T, Key>>(it->second.holder)->values();
    }

    // Drops the holder (or every holder of the family); the next read builds a new one.
    template <typename T> void invalidate(const Provider<T>& provider) { m_slots.erase(&provider); }
    template <typename T, typename Key> void invalidate(const FamilyProvider<T, Key>& family)
    {
        m_slots.erase(&family);
    }

    // Sign-out: discards every holder that belongs to the signed-in user and resets the
    // process-wide ones that ask for it. A reset that throws does not stop the others; the
    // first failure is thrown again at the end.
    void discardSignedInUserState();

    // Drops everything (tests start over with it).
    void clear() { m_slots.clear(); }

    bool contains(const void* provider) const { return m_slots.count(provider) > 0; }

private:
    template <typename T, typename Key> using Members = QHash<Key, std::shared_ptr<T>>;

    struct Slot {
        ScopeLifetime lifetime = ScopeLifetime::Process;
        std::shared_ptr<void> holder;
        // For a family: resets every member; otherwise the one holder.
        std::function<void(void* holder)> reset;
    };

    template <typename T, typename Key>
    Members<T, Key>& familyMembers(const FamilyProvider<T, Key>& family)
    {
        Slot& slot = m_slots[&family];
        if (!slot.holder) {
            slot.lifetime = family.lifetime();
            slot.holder = std::make_shared<Members<T, Key>>();
            if (const auto& reset = family.resetAtSignOut()) {
                slot.reset = [reset](void* holder) {
                    const auto all = static_cast<Members<T, Key>*>(holder)->values();
                    for (const auto& member : all) {
                        reset(*member);
                    }
                };
            }
        }
        return *std::static_pointer_cast<Members<T, Key>>(slot.holder);
    }

    std::map<const void*, Slot> m_slots;
};

} // namespace orvanta
