#include "base/vector_state.h"

namespace glass {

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

} // namespace glass
