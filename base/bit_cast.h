#pragma once

namespace glass {

// std::bit_cast, which the browser build's standard library does not have yet.
template <class To, class From> constexpr To bitCast(const From &from)
{
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}

} // namespace glass
