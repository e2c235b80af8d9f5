/*
 * Implements Sha256 by passing its bytes to a PlainSha256 and the finished digest to hexOf for the
 * text.
 */
#include "base/sha256.h"

#include "base/plain_sha256.h"

namespace glass {

struct Sha256::State {
    PlainSha256 hash;
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}
Sha256::~Sha256() = default;

void Sha256::add(const void *data, std::size_t size)
{
    m_state->hash.add(data, size);
}

std::string Sha256::finishHex()
{
    return hexOf(m_state->hash.finish());
}

} // namespace glass
