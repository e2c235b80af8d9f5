#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace glass {

// The 32-bit Mersenne Twister of the language standard (std::mt19937), output for output and
// seeded as from a std::seed_seq of `seeds`. It makes its 624 outputs at a time in plain loops the
// compiler vectorises, several times faster than the library's one-at-a-time engine, which the
// largest fields' 33 M draws would otherwise wait on.
class MersenneTwister
{
public:
    static constexpr int StateSize = 624;

    explicit MersenneTwister(std::span<const std::uint32_t> seeds);

    std::uint32_t operator()()
    {
        if (m_next == StateSize)
            refill();
        return m_outputs[std::size_t(m_next++)];
    }
    // The outputs still to come before the next refill, refilled first when none are left;
    // skip(n) takes the first n of them.
    std::span<const std::uint32_t> pending()
    {
        if (m_next == StateSize)
            refill();
        return {m_outputs.data() + m_next, std::size_t(StateSize - m_next)};
    }
    void skip(std::size_t n) { m_next += int(n); }

private:
    void refill();

    std::array<std::uint32_t, StateSize> m_state{};
    std::array<std::uint32_t, StateSize> m_outputs{};
    int m_next = StateSize;
};

} // namespace glass
