// Prints the table of glibc's turns that are not the nearest extended numbers, for phi from
// -MostLabPhi to MostLabPhi: pattern/geometry/lab_turn_exceptions.inc. Runs on the lab's build.
#include "pattern/geometry/lab_turns.h"
#include "pattern/tests/x87_bits.h"

#include <cmath>
#include <cstdio>
#include <numbers>

using namespace glass;

int main()
{
    // The heading goes out as comments of the table, so the whole of standard output can be kept
    // as the include file.
    std::printf(
        "// glibc's cosl and sinl of phi * pi / 180 on the x87 where they are not the nearest\n"
        "// extended numbers: phi, 0 cosine or 1 sine, then sign, exponent and significand.\n"
        "// Made by pattern/tests/lab_turn_table; a test checks every turn against glibc.\n");
    for (std::int32_t phi = -MostLabPhi; phi <= MostLabPhi; ++phi) {
        // The product is rounded before the division, as the heading's phi * pi / 180 has it;
        // another order could round to another angle and so list other turns.
        const long double angle =
            static_cast<long double>(phi) * std::numbers::pi_v<long double> / 180.0L;
        const SoftExtended lab[2] = {softOf(std::cos(angle)), softOf(std::sin(angle))};
        const LabTurn nearest = nearestTurn(phi);
        const SoftExtended ours[2] = {nearest.cosine, nearest.sine};
        // The sign is compared apart from the value, so a zero of the other sign is listed too.
        for (int which = 0; which < 2; ++which)
            if (!(lab[which] == ours[which]) || lab[which].isNegative() != ours[which].isNegative())
                std::printf("{%d, %d, %s, %d, 0x%016llxULL},\n", phi, which,
                            lab[which].isNegative() ? "true" : "false", lab[which].exponent(),
                            (unsigned long long)lab[which].significand());
    }
}
