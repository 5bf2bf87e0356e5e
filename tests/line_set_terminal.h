// A terminal description for the tests of the line-drawing set, made by
// hand rather than read from the terminfo database.
#pragma once

#include <cstring>

#include "platform/terminfo_caps.h"

// A terminal that draws, whose line-drawing set is switched in as `sw`
// says and has every piece the program may use in its acsc, the arrows and
// the block included.
inline TerminfoCaps line_set_terminal(LineSetSwitch sw)
{
    TerminfoCaps tc = {};
    tc.found = tc.cup = tc.clear = 1;
    std::strcpy(tc.acsc, "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~++,,--..00");
    std::strcpy(tc.smacs, sw == LINE_SET_SHIFT ? "\x0e" : sw == LINE_SET_G0 ? "\x1b(0" : "");
    std::strcpy(tc.rmacs, sw == LINE_SET_SHIFT ? "\x0f" : sw == LINE_SET_G0 ? "\x1b(B" : "");
    return tc;
}
