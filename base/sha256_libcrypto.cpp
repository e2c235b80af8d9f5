/*
 * Hashes through OpenSSL's EVP calls, keeping their success in State::good: a failed call goes
 * unreported until finishHex throws.
 */
#include "base/sha256.h"

#include <openssl/evp.h>

#include <new>

namespace glass {

struct Sha256::State {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free};
    // Must stay declared after context, which it reads: members are initialised in that order.
    bool good = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}
Sha256::~Sha256() = default;

void Sha256::add(const void *data, std::size_t size)
{
    // Once false, good stays false and further updates are skipped.
    m_state->good = m_state->good && EVP_DigestUpdate(m_state->context.get(), data, size) == 1;
}

std::string Sha256::finishHex()
{
    std::array<std::uint8_t, 32> digest{};
    unsigned int size = 0;
    if (!m_state->good || EVP_DigestFinal_ex(m_state->context.get(), digest.data(), &size) != 1 ||
        size != digest.size())
        throw std::bad_alloc(); // the digest fails only when it cannot have memory
    return hexOf(digest);
}

} // namespace glass
