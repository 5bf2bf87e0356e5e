// What the terminfo descriptions installed with ncurses say, read into the
// record the terminal front end works from.
#include "platform/terminfo_caps.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row names a TERM and the record terminfo_read should fill in; unknown and empty names must
// report not found with every field zero.
TEST(TerminfoCaps, InstalledDescriptions)
{
    struct Row {
        const char *term;
        // The numbers are compared as plain ints, so found, can_draw, rep, u8 and am must come
        // back as 0 or 1, and colors as the raw count.
        int found, can_draw, colors, rep, u8, am;
        LineSetSwitch line_set;
        const char *kcbt, *kb2;
    } rows[] = {
        {"xterm-256color", 1, 1, 256, 1, 0, 1, LINE_SET_G0, "\x1b[Z", "\x1bOu"},
        {"tmux-256color", 1, 1, 256, 0, 1, 1, LINE_SET_SHIFT, "\x1b[Z", ""},
        {"linux", 1, 1, 8, 0, 1, 1, LINE_SET_SHIFT, "\x1b\t", "\x1b[G"},
        {"vt100", 1, 1, 0, 0, 0, 1, LINE_SET_SHIFT, "", "\x1bOr"},
        {"vt52", 1, 1, 0, 0, 0, 0, LINE_SET_NONE, "", "\x1b?r"},
        {"dumb", 1, 0, 0, 0, 0, 1, LINE_SET_NONE, "", ""},
        {"no-such-terminal", 0, 0, 0, 0, 0, 0, LINE_SET_NONE, "", ""},
        {"", 0, 0, 0, 0, 0, 0, LINE_SET_NONE, "", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.term);
        // caps starts uninitialised, so the not-found rows pass only if terminfo_read clears every
        // field itself.
        TerminfoCaps caps;
        EXPECT_EQ(terminfo_read(r.term, &caps), r.found);
        EXPECT_EQ(terminfo_can_draw(&caps), r.can_draw);
        EXPECT_EQ(caps.colors, r.colors);
        EXPECT_EQ(caps.rep, r.rep);
        EXPECT_EQ(caps.u8, r.u8);
        EXPECT_EQ(caps.am, r.am);
        EXPECT_EQ(terminfo_line_set(&caps), r.line_set);
        // Building a std::string needs kcbt and kb2 to be non-null in every row; an absent key
        // shows as an empty string.
        EXPECT_EQ(std::string(caps.kcbt), r.kcbt);
        EXPECT_EQ(std::string(caps.kb2), r.kb2);
    }
    TerminfoCaps none;
    // A null name is refused like the empty one, without crashing.
    EXPECT_EQ(terminfo_read(nullptr, &none), 0) << "TERM not set";
}

// acsc pairs a VT100 graphics character with the one the terminal wants;
// a padded smacs ($<2>) is still the designation.
TEST(TerminfoCaps, LineDrawingCharacters)
{
    TerminfoCaps xterm, urxvt, vt220;
    ASSERT_TRUE(terminfo_read("xterm", &xterm));
    ASSERT_TRUE(terminfo_read("rxvt-unicode", &urxvt));
    ASSERT_TRUE(terminfo_read("vt220", &vt220));
    // The result is the character acsc pairs with the given one, or 0 when acsc has no pair for
    // it.
    EXPECT_EQ(terminfo_acs_char(&xterm, 'q'), 'q');
    EXPECT_EQ(terminfo_acs_char(&xterm, '+'), 0) << "no arrows in xterm's set";
    EXPECT_EQ(terminfo_acs_char(&urxvt, '+'), 'C');
    EXPECT_EQ(terminfo_line_set(&vt220), LINE_SET_G0);
}

} // namespace
