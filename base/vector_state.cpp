#include "base/vector_state.h"

namespace glass {

namespace {

__attribute__((target("avx"))) void zeroUpper()
{
    __builtin_ia32_vzeroupper();
}

const bool HasAvx = __builtin_cpu_supports("avx");

} // namespace

void clearUpperVectorHalves()
{
    if (HasAvx)
        zeroUpper();
}

} // namespace glass
