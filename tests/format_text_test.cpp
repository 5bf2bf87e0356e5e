#include "shell/format_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string fmt(const char *format, int a = 0, int b = 0, int c = 0)
{
    char out[128];
    std::memset(out, 'Z', sizeof out);
    format_text(out, format, a, b, c);
    return out;
}

struct IntCase {
    const char *format;
    int a, b, c;
    const char *expected;
};

TEST(FormatText, NumbersAndCharacters)
{
    // clang-format off
    const IntCase cases[] = {
        {"%02d:%02d:%02d", 9, 5, 3, "09:05:03"},
        {"%2d", 125, 0, 0, "125"},              // the width is a minimum
        {"%5d", -42, 0, 0, "  -42"},
        {"%05d", -42, 0, 0, "00-42"},           // zeros go in front of the sign
        {"%d", 0, 0, 0, "0"},
        {"%i|%d", -32768, 32767, 0, "-32768|32767"},
        {"%d", 0x18000, 0, 0, "-32768"},        // a plain %d takes 16 bits
        {"%c%c", 'A', 0x142, 0, "AB"},          // the low byte only
        {"%5c", 'x', 0, 0, "x"},                // no width for %c
        {"100%%", 0, 0, 0, "100%"},
        {"a%xb", 7, 0, 0, "axb"},               // unknown letter: no argument taken
        {"%x%d", 7, 0, 0, "x7"},
        {"%lx", 0, 0, 0, "lx"},                 // copying resumes at the "l"
        {"%5.2d", 0, 0, 0, ".2d"},
        {"abc%", 0, 0, 0, "abc"},               // a final "%" ends the output
        {"abc%05l", 0, 0, 0, "abc"},
        {"", 0, 0, 0, ""},
    };
    // clang-format on
    for (const IntCase &c : cases)
        EXPECT_EQ(fmt(c.format, c.a, c.b, c.c), c.expected) << "format " << c.format;
}

TEST(FormatText, Strings)
{
    char out[64];
    format_text(out, "%3s|%3s|%03s|%s", "ABCDE", "AB", "7", "");
    EXPECT_STREQ(out, "ABCDE| AB|007|");
    format_text(out, "%-5s", "unused");
    EXPECT_STREQ(out, "-5s");
    format_text(out, " HELP : %s", "Main menu");
    EXPECT_STREQ(out, " HELP : Main menu");
}

TEST(FormatText, DateLine)
{
    char out[64];
    format_text(out, " %s %s %d/%2d ", "Thu", "Dec", 10, 92);
    EXPECT_STREQ(out, " Thu Dec 10/92 ");
    format_text(out, " %s %s %d/%2d ", "Thu", "Dec", 5, 92);
    EXPECT_STREQ(out, " Thu Dec 5/92 ");
}

TEST(FormatText, LongTakesThirtyTwoBits)
{
    char out[64];
    format_text(out, "%ld %li %d", 2147483647L, -2147483647L - 1, 12);
    EXPECT_STREQ(out, "2147483647 -2147483648 12");
    format_text(out, "%08ld", -70000L);
    EXPECT_STREQ(out, "00-70000");
    // "l" before c or s changes nothing: they take their usual argument.
    format_text(out, "%lc%ls%d", 'Q', "text", 3);
    EXPECT_STREQ(out, "Qtext3");
}

} // namespace
