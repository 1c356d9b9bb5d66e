/*
 * Keeps the state of a load in one variant, so loading, data and error exclude each other. A new
 * state replaces the whole value: going back to loading drops the earlier data. A default-built
 * value is loading.
 */
#pragma once

#include "platform/async/fire_and_forget.h"

#include <QString>

#include <exception>
#include <optional>
#include <variant>

namespace orvanta {

// A value that is loading, holds data, or holds an error.
template <typename T> class AsyncValue {
public:
    struct Loading {};
    struct Error {
        std::exception_ptr error;
        QString stackTrace;
    };

    static AsyncValue loading() { return AsyncValue(Loading{}); }
    static AsyncValue data(T value) { return AsyncValue(std::move(value)); }
    static AsyncValue error(std::exception_ptr error, QString stackTrace = {})
    {
        return AsyncValue(Error{error, std::move(stackTrace)});
    }

    AsyncValue()
        : m_value(Loading{})
    {}

    bool isLoading() const { return std::holds_alternative<Loading>(m_value); }
    bool hasData() const { return std::holds_alternative<T>(m_value); }
    bool hasError() const { return std::holds_alternative<Error>(m_value); }

    // Throws std::bad_variant_access unless hasData() is true; valueOrNull() answers null instead.
    const T& value() const { return std::get<T>(m_value); }
    const T* valueOrNull() const { return std::get_if<T>(&m_value); }
    // Null when there is no error, but also for an error built from a null pointer, so hasError()
    // is the test to use.
    std::exception_ptr errorPtr() const
    {
        const Error* e = std::get_if<Error>(&m_value);
        return e ? e->error : nullptr;
    }
    QString stackTrace() const
    {
        const Error* e = std::get_if<Error>(&m_value);
        return e ? e->stackTrace : QString();
    }
    QString errorText() const { return describeException(errorPtr()); }

private:
    template <typename V>
    explicit AsyncValue(V value)
        : m_value(std::move(value))
    {}
    std::variant<Loading, T, Error> m_value;
};

} // namespace orvanta
