#include "base/tests/math_sample.h"

#include <cstdio>

// Prints the digest of the exact functions' results over the fixed sample.
int main()
{
    std::printf("%s\n", glass::mathSampleDigest(20000).c_str());
}
