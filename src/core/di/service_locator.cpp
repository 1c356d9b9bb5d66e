/*
 * Holds the application's single locator and the listing of its entries, which pairs readable type
 * names with closures that build or fetch each one.
 */
#include "src/core/di/service_locator.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace orvanta {

namespace {
std::string demangle(const std::string& name)
{
    int status = 0;
    // Given a null buffer, __cxa_demangle allocates the result with malloc, so it must be released
    // with free, not delete. For example, "i" becomes "int"; on failure the raw name is returned.
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && text ? std::string(text.get()) : name;
}
} // namespace

ServiceLocator& sl()
{
    // Built at the first call, which makes sl() usable even during static initialisation.
    static ServiceLocator locator;
    return locator;
}

std::vector<ServiceLocator::Registration> ServiceLocator::registrations()
{
    std::vector<Registration> result;
    for (const auto& [key, typeName] : m_order) {
        auto it = m_entries.find(key);
        // An unregistered key keeps its place in m_order, so it is skipped here.
        if (it == m_entries.end()) {
            continue;
        }
        Registration registration;
        registration.typeName = demangle(typeName);
        registration.instanceName = key.name;
        registration.kind = it->second.kind;
        // The key is copied and looked up again at call time, so the closure does not depend on
        // this loop's references. It does hold this, and at() throws if the entry has since been
        // removed.
        registration.resolve = [this, key = key]() {
            Entry& entry = m_entries.at(key);
            if (entry.kind == Kind::Factory) {
                (void)entry.constructor();
            } else if (!entry.instance) {
                entry.instance = entry.constructor();
            }
        };
        registration.lookup = [this, key = key]() -> std::shared_ptr<void> {
            Entry& entry = m_entries.at(key);
            if (entry.kind == Kind::Factory) {
                return entry.constructor();
            }
            if (!entry.instance) {
                entry.instance = entry.constructor();
            }
            return entry.instance;
        };
        result.push_back(std::move(registration));
    }
    return result;
}

} // namespace orvanta
