#pragma once

#include "base/user_error.h"

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace glass {

// A setting's value, or the error to raise when a drawing first reads it. The window reads all
// its fields when an action starts, yet a bad one must stop the action only at the step that
// reads it, after whatever the steps before it drew.
template <class T> class Entry
{
public:
    Entry(T value) : m_value(std::move(value)) {}
    static Entry failing(std::string message)
    {
        Entry entry{T{}};
        entry.m_value.reset();
        entry.m_error = std::move(message);
        return entry;
    }

    // The value; throws UserError with the message for an entry that has none.
    const T &get() const
    {
        if (!m_value)
            throw UserError(m_error);
        return *m_value;
    }
    bool hasValue() const { return m_value.has_value(); }
    // For setting parts of a value that is there.
    T &value()
    {
        assert(m_value);
        return *m_value;
    }

    friend bool operator==(const Entry &, const Entry &) = default;

private:
    std::optional<T> m_value;
    std::string m_error;
};

} // namespace glass
