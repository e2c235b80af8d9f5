#include "base/user_error.h"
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
        EXPECT_EQ(parseWholeNumber(text), value) << text;
}

TEST(WholeNumber, RefusesAnythingElseNamingTheText)
{
    for (const char *text :
         {"", " ", "abc", "1.5", "10a", "1 0", "- 5", "+-1", "0x10", "1e3", "2147483648",
          "-2147483649", "99999999999999999999999999", "１０", "\n10"}) {
        try {
            parseWholeNumber(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const UserError &error) {
            EXPECT_EQ(std::string(error.what()),
                      "'" + std::string(text) + "' は整数ではありません");
        }
    }
}

TEST(TextSettings, StartFromTheWindowDefaults)
{
    const TextSettings settings;
    EXPECT_EQ(settings.text(Field::BlockSizeX), "10");
    EXPECT_EQ(settings.text(Field::Phi), "70");
    EXPECT_EQ(settings.text(Field::FileName), "c:\\quellor1.bmp");
    EXPECT_EQ(settings.text(Field::DotSize), "2");
    EXPECT_EQ(settings.text(Field::CanvasHeight), "600");
    EXPECT_EQ(settings.typed(), Settings{});
}

} // namespace
