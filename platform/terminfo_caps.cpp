// The terminfo database through libtinfo. The description is loaded, read
// into the record and let go at once: nothing else in the program uses
// libtinfo, and the curses names its headers define stay in this file.
#include "platform/terminfo_caps.h"

#include <term.h>

#include <cstring>
#include <initializer_list>

namespace {

// tigetstr's answer for a capability the description lacks: null, or -1
// when the name is not a string capability of this description at all.
const char *string_cap(const char *name)
{
    const char *s = tigetstr(name);
    return s == nullptr || s == (const char *)-1 ? nullptr : s;
}

void copy_string(char *to, size_t size, const char *name)
{
    const char *s = string_cap(name);
    to[0] = '\0';
    if (s && std::strlen(s) < size)
        std::strcpy(to, s);
}

// A flag or a number above 0, whichever kind the description gives it
// (RGB is a flag in some descriptions, a number in others).
int present(const char *name)
{
    return tigetflag(name) > 0 || tigetnum(name) > 0 || string_cap(name) != nullptr;
}

// The text of a string capability without the padding ($<5>, $<2/>) that
// may follow it.
int starts_as(const char *cap, const char *sequence)
{
    size_t n = std::strlen(sequence);
    return std::strncmp(cap, sequence, n) == 0 && (cap[n] == '\0' || cap[n] == '$');
}

// By LineSetSwitch: the switch in, then the switch back out.
const char *const line_set_bytes[][2] = {
    {"", ""},
    {"\x1b(0", "\x1b(B"},
    {"\x0e", "\x0f"},
};

} // namespace

const char *line_set_in(LineSetSwitch sw) { return line_set_bytes[sw][0]; }
const char *line_set_out(LineSetSwitch sw) { return line_set_bytes[sw][1]; }

int terminfo_read(const char *term, TerminfoCaps *caps)
{
    std::memset(caps, 0, sizeof *caps);
    if (term == nullptr || *term == '\0')
        return 0;
    int error = 0;
    if (setupterm(term, -1, &error) != 0) // ERR (-1) or OK (0)
        return 0;
    caps->found = 1;
    caps->cup = string_cap("cup") != nullptr;
    caps->clear = string_cap("clear") != nullptr;
    int colors = tigetnum("colors");
    caps->colors = colors > 0 ? colors : 0;
    caps->rgb = present("RGB") || present("Tc");
    caps->rep = string_cap("rep") != nullptr;
    caps->am = tigetflag("am") > 0;
    caps->u8 = tigetnum("U8") > 0;
    copy_string(caps->acsc, sizeof caps->acsc, "acsc");
    copy_string(caps->smacs, sizeof caps->smacs, "smacs");
    copy_string(caps->rmacs, sizeof caps->rmacs, "rmacs");
    copy_string(caps->kcbt, sizeof caps->kcbt, "kcbt");
    copy_string(caps->kb2, sizeof caps->kb2, "kb2");
    caps->mouse = string_cap("kmous") != nullptr;
    del_curterm(cur_term);
    return 1;
}

int terminfo_can_draw(const TerminfoCaps *caps) { return caps->found && caps->cup && caps->clear; }

LineSetSwitch terminfo_line_set(const TerminfoCaps *caps)
{
    for (LineSetSwitch sw : {LINE_SET_SHIFT, LINE_SET_G0})
        if (starts_as(caps->smacs, line_set_in(sw)) && starts_as(caps->rmacs, line_set_out(sw)))
            return sw;
    return LINE_SET_NONE;
}

char terminfo_acs_char(const TerminfoCaps *caps, char vt)
{
    for (size_t i = 0; caps->acsc[i] && caps->acsc[i + 1]; i += 2)
        if (caps->acsc[i] == vt)
            return caps->acsc[i + 1];
    return 0;
}
