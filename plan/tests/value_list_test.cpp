/*
 * Pins down the grammar of value lists for whole numbers, seeds and decimals. The first test
 * checks the values that accepted texts expand to, the second the exact wording of the refusals,
 * since that is what a user reads.
 */
#include "plan/usage_error.h"
#include "plan/value_list.h"

#include <gtest/gtest.h>

using namespace glass;

namespace {

using Angles = std::vector<std::int32_t>;
using Seeds = std::vector<std::uint64_t>;

TEST(ValueList, ExpandsListsAndRangesWithBothEndsIncluded)
{
    // A step need not meet the end: 0:10:4 stops at 8, as 12 would pass it. The lowest number is
    // written -2147483647 - 1 because 2147483648 alone does not fit a 32-bit int.
    const std::pair<const char *, Angles> cases[] = {
        {"70", {70}},
        {"0,45,90", {0, 45, 90}},
        {"0:90:15", {0, 15, 30, 45, 60, 75, 90}},
        {"1:3", {1, 2, 3}},
        {"0:10:4", {0, 4, 8}},
        {"-10:10:10,45", {-10, 0, 10, 45}},
        {"-2147483648:-2147483647", {-2147483647 - 1, -2147483647}},
    };
    for (const auto &[text, angles] : cases)
        EXPECT_EQ(parseWholeList(text), angles) << text;
    // The range ends at the largest 64-bit seed, where counting one further would wrap to 0.
    EXPECT_EQ(parseSeedList("18446744073709551614:18446744073709551615"),
              (Seeds{18446744073709551614u, 18446744073709551615u}));
    EXPECT_EQ(parseSeedList("0,7:9:2"), (Seeds{0, 7, 9}));
    // Blanks around a number, as around every other whole number.
    EXPECT_EQ(parseSeedList(" 7,\t9 : 11 "), (Seeds{7, 9, 10, 11}));
    EXPECT_EQ(parseWholeList(" 45 , 90"), (Angles{45, 90}));
    // Decimal steps reach the end despite rounding; a step past it stops short.
    EXPECT_EQ(parseDecimalList("0:1:0.1").size(), 11u);
    // This comparison allows a few units in the last place; the EXPECT_EQ checks below ask for the
    // very same double.
    EXPECT_DOUBLE_EQ(parseDecimalList("0:1:0.1").back(), 1.0);
    EXPECT_EQ(parseDecimalList("0.5,2:3:0.4"), (std::vector<double>{0.5, 2, 2.4, 2.8}));
    // The window's grammar: blanks, a plus sign and exponents.
    EXPECT_EQ(parseDecimalList(" 12.5 ,+2.5,1e3"), (std::vector<double>{12.5, 2.5, 1000}));
    // Values as a person writing the range out means them.
    EXPECT_EQ(parseDecimalList("0:1:0.1")[3], 0.3);
    // Plain arithmetic would miss such values: 3 * 0.1 gives 0.30000000000000004 as a double, not
    // 0.3.
    EXPECT_EQ(parseDecimalList("0.05:0.3:0.05")[5], 0.3);
    for (const char *bad : {"1e400", "nan", "1:2:0", "2:1", "x", ""})
        EXPECT_THROW(parseDecimalList(bad), UsageError) << bad;
}

TEST(ValueList, RefusesWhatIsNotAListWithAMessage)
{
    // The limit holds for the whole list: 0:5000 has 5001 values and is fine alone, but twice
    // makes 10002.
    const std::pair<const char *, const char *> angles[] = {
        {"", "'' is not a whole number from -2147483648 to 2147483647"},
        {"a", "'a' is not a whole number from -2147483648 to 2147483647"},
        {"1,", "'' is not a whole number from -2147483648 to 2147483647"},
        {"1:", "'' is not a whole number from -2147483648 to 2147483647"},
        {"3:1", "the range '3:1' ends before it starts"},
        {"0:10:0", "'0' is not a step: a whole number above 0"},
        {"0:10:-1", "'-1' is not a step: a whole number above 0"},
        {"1:2:3:4", "'1:2:3:4' is not a value or a range start:end[:step]"},
        {"0:2000000000", "'0:2000000000' holds more than 10000 values"},
        {"0:5000,0:5000", "'0:5000,0:5000' holds more than 10000 values"},
    };
    for (const auto &[text, message] : angles) {
        try {
            parseWholeList(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const UsageError &error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
    // From 0 to the largest seed there are 2^64 values, a count that itself wraps to 0 in 64 bits,
    // so these must be refused without relying on it.
    for (const char *text : {"0:18446744073709551615", "0:18446744073709551615:1",
                             "5,0:18446744073709551615", "0:18446744073709551615:2"}) {
        try {
            parseSeedList(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const UsageError &error) {
            EXPECT_EQ(std::string(error.what()),
                      "'" + std::string(text) + "' holds more than 10000 values");
        }
    }
    // Just outside the grammar: a negative number must not wrap to a large seed, 2^64 is one too
    // many, and blanks may surround a number but not split it.
    for (const char *text : {"-1", "18446744073709551616", "x", "1 2"}) {
        try {
            parseSeedList(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const UsageError &error) {
            EXPECT_EQ(std::string(error.what()),
                      "'" + std::string(text) +
                          "' is not a seed: a whole number from 0 to 18446744073709551615");
        }
    }
}

} // namespace
