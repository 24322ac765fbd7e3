/*
 * Pins two ways of reading decimal text. ParseEditNumber takes the field as a whole and gives
 * nothing if anything but a number and blanks is in it, while ScanDecimal and DecimalToInt read
 * the number in front and ignore the rest.
 */
#include "toolkit/numbers.h"

#include <gtest/gtest.h>

namespace utaba {
namespace {

TEST(EditNumbers, ReadAsTheDialogItemReadingDoes) {
    struct Case {
        const char* text;
        bool isSigned;
        std::optional<uint32_t> value;
    };
    // The range follows the flag: 2147483648 is refused as signed, 3000000000 passes as unsigned.
    // A negative number comes back as its 32-bit pattern, -5 as 4294967291.
    const Case cases[] = {
        {"70000", false, 70000u},
        {"  12 ", false, 12u},
        {"-5", true, static_cast<uint32_t>(-5)},
        {"-5", false, std::nullopt},
        {"12abc", false, std::nullopt},
        {"abc", false, std::nullopt},
        {"", true, std::nullopt},
        {"4294967295", false, 4294967295u},
        {"4294967296", false, std::nullopt},
        {"2147483648", true, std::nullopt},
        {"-2147483648", true, 0x80000000u},
        {"3000000000", false, 3000000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseEditNumber(c.text, c.isSigned), c.value) << c.text;
    EXPECT_EQ(FormatEditNumber(-5), "-5");
}

TEST(EditNumbers, ScanAndConvertAsTheStandardFunctionsDo) {
    EXPECT_EQ(ScanDecimal("12abc"), 12);
    EXPECT_EQ(ScanDecimal(" +7"), 7);
    EXPECT_EQ(ScanDecimal("abc"), std::nullopt);
    EXPECT_EQ(ScanDecimal("-"), std::nullopt);
    // Numbers out of range stop at the ends of int and do not wrap.
    EXPECT_EQ(ScanDecimal("99999999999"), 2147483647);
    EXPECT_EQ(ScanDecimal("-99999999999"), -2147483647 - 1);
    EXPECT_EQ(DecimalToInt("abc"), 0);
    EXPECT_EQ(DecimalToInt(" -3,x"), -3);
    EXPECT_EQ(DecimalToInt("70000,"), 70000);
}

}  // namespace
}  // namespace utaba
