#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace glass {

// SHA-256: OpenSSL's libcrypto, which uses the processor's SHA instructions, where the build has
// it; plain arithmetic elsewhere (the browser). CMake picks the source; the two are checked
// against each other by the tests.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const void *data, std::size_t size);
    // The digest in lower-case hex; the hash is spent.
    std::string finishHex();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// 32 bytes as 64 lower-case hex digits.
std::string hexOf(const std::array<std::uint8_t, 32> &digest);

} // namespace glass
