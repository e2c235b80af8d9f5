/*
 * Feeds texts to toWholeNumber and toDecimalNumber and checks that each gives the expected value,
 * or an empty optional where the text does not fit its grammar or its type.
 */
#include "pattern/settings/settings.h"

#include <gtest/gtest.h>

using namespace glass;

namespace {

TEST(WholeNumber, AcceptsSignedDecimalNumbersOf32Bits)
{
    const std::pair<const char *, std::int32_t> cases[] = {
        {"10", 10},
        {"0", 0},
        {"-7", -7},
        {"+5", 5},
        {" 42 ", 42},
        {"\t3", 3},
        {"007", 7},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(toWholeNumber(text), value) << text;
}

TEST(WholeNumber, RefusesAnythingElse)
{
    // 2147483648 and -2147483649 lie one beyond either end of the 32-bit range. A newline in front
    // is refused, though the spaces and the tab above are skipped.
    for (const char *text :
         {"", " ", "abc", "1.5", "10a", "1 0", "- 5", "+-1", "0x10", "1e3", "2147483648",
          "-2147483649", "99999999999999999999999999", "１０", "\n10"})
        EXPECT_EQ(toWholeNumber(text), std::nullopt) << "'" << text << "'";
}

TEST(DecimalNumber, IsOneGrammarForEveryFrontEnd)
{
    const std::pair<const char *, double> accepted[] = {
        {"12.5", 12.5}, {" 12.5 ", 12.5}, {"+2.5", 2.5}, {"-0.25", -0.25},
        {"1e3", 1000},  {"7", 7},         {"\t.5", 0.5},
    };
    for (const auto &[text, value] : accepted)
        EXPECT_EQ(toDecimalNumber(text), value) << text;
    for (const char *text : {"", "nan", "inf", "1e400", "1,5", "0x10", "2.5.1", "++1", "１"})
        EXPECT_EQ(toDecimalNumber(text), std::nullopt) << "'" << text << "'";
}

} // namespace
