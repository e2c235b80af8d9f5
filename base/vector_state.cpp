#include "base/vector_state.h"

namespace glass {

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

__attribute__((target("avx"))) void zeroUpper()
{
    __builtin_ia32_vzeroupper();
}

} // namespace

void clearUpperVectorHalves()
{
    // Asked at the first call, once the processor's features have been read at start-up.
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        zeroUpper();
}

#else

void clearUpperVectorHalves() {} // only x86's wide vector registers have halves to clear

#endif

} // namespace glass
