/*
 * Checks the help text tables. Each topic is a null-terminated array of strings: entry 0 is the
 * title and the text lines follow. The tests check line counts, line widths against the viewer's
 * window sizing, the allowed characters, separator lines and the lines each topic must hold in a
 * fixed order. Two helpers copy the viewer's width rules: one for how a line is shown and one for
 * how the window is sized. TitlesCountsAndWidths uses both, because the two rules can disagree on
 * lines with inner tabs.
 */
#include "toolkit/help_topics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts the text lines only. Entry 0 is the title, so counting starts at index 1 and stops at the
// null entry; a topic holding nothing but its title gives 0.
int count_lines(HelpTopic topic)
{
    int n = 0;
    while (topic[n + 1])
        ++n;
    return n;
}

// Columns of a line on the screen: a tab goes to the next multiple of 4.
int shown_width(const char *line)
{
    // Example: "\tab" reaches column 4 at the tab, then 5 and 6, so it is 6 wide. A tab met at
    // column 5 jumps to 8, and one met at column 8 jumps to 12.
    int col = 0;
    for (; *line; ++line)
        col = *line == '\t' ? (col / 4 + 1) * 4 : col + 1;
    return col;
}

// The width the viewer sizes its window by: up to four leading tabs count
// four columns, every other character one.
int sizing_width(const char *line)
{
    // Inner tabs count one column here although they are shown wider. "\t\tx\ty" sizes to 4+4+3 =
    // 11, but shown_width gives 8, 9, then 12 at the tab and 13. That gap is why every line is
    // checked against both rules.
    int width = 0, leading = 0;
    for (; *line == '\t' && leading < 4; ++line, ++leading)
        width += 4;
    return width + (int)std::string(line).size();
}

TEST(HelpTopics, TitlesCountsAndWidths)
{
    // The line counts exclude the title at entry 0, and the cases follow topic index order.
    struct Case {
        const char *title;
        int lines;
    } cases[HELP_TOPIC_COUNT] = {
        {"Keybinding - Command Lines", 112},
        {"MRVNCFG Main Menu", 55},
        {"Load Configuration File", 5},
        {"Configuration Topic Menu", 34},
        {"Save Configuration File", 6},
        {"Flag Settings", 168},
        {"Morvane Startup Command Line Arguments", 15},
        {"Changing Color Settings For The Color Tables", 49},
        {"Set Sort Order", 14},
        {"Directory Display Format", 29},
        {"Keyboard Key Bindings", 86},
        {"Command Overrides", 42},
        {"Quick Line Setup", 41},
        {"Morvane Banner String", 4},
        {"Default Command Line", 9},
    };
    for (int t = 0; t < HELP_TOPIC_COUNT; ++t) {
        HelpTopic topic = help_topics[t];
        ASSERT_NE(topic, nullptr) << "topic " << t;
        EXPECT_STREQ(topic[0], cases[t].title) << "topic " << t;
        EXPECT_EQ(count_lines(topic), cases[t].lines) << "topic " << t;
        // The viewer's text width comes from the sizing rule; no line may
        // need more once its inner tabs are expanded, or it would be cut.
        int widest = 0;
        // The sizing width runs over the text lines only, never over the title.
        for (int i = 1; topic[i]; ++i)
            widest = std::max(widest, sizing_width(topic[i]));
        // The window's text width is the widest sizing width plus one, capped at 68 columns.
        int help_width = std::min(68, widest + 1);
        for (int i = 1; topic[i]; ++i) {
            const char *line = topic[i];
            EXPECT_LE(shown_width(line), help_width) << "topic " << t << " line " << i;
            // rfind with position 0 can only match at the start, so it returns 0 only when the
            // line begins with five tabs. sizing_width counts no more than four leading tabs.
            EXPECT_NE(std::string(line).rfind("\t\t\t\t\t", 0), 0u)
                << "more than four leading tabs: topic " << t << " line " << i;
            for (const char *p = line; *p; ++p) {
                unsigned char c = (unsigned char)*p;
                // 0x04 is allowed besides tab. It is the marker shown before held values and
                // embedded variables, as in "\t\t\x04 New data".
                EXPECT_TRUE(c >= 0x20 || c == '\t' || c == 0x04)
                    << "control character " << (int)c << ": topic " << t << " line " << i;
            }
        }
        // " HELP : " and the title end before the frame's top-right corner.
        EXPECT_LE(8 + (int)std::string(topic[0]).size(), help_width - 4) << "topic " << t;
    }
}

TEST(HelpTopics, SeparatorsAreDoubleLines)
{
    for (int t = 0; t < HELP_TOPIC_COUNT; ++t) {
        for (int i = 1; help_topics[t][i]; ++i) {
            std::string line = help_topics[t][i];
            // Lines without a 0xCD byte are skipped. Any line that has one must consist of nothing
            // else, so a separator never carries text.
            if (line.find('\xCD') == std::string::npos)
                continue;
            EXPECT_EQ(line.find_first_not_of('\xCD'), std::string::npos)
                << "topic " << t << " line " << i;
        }
    }
}

// Lines that must appear whole, in this order; the first one of each topic
// is its first text line.
struct Fixed {
    // Index into help_topics. The lines are compared as whole strings, so leading tabs and spaces
    // matter.
    int topic;
    std::vector<std::string> lines;
};

// clang-format off
const Fixed fixed_lines[] = {
    {0,
     {" Enter any combination of DOS or MVN intrinsic command lines",
      " INTRINSIC COMMANDS",
      "\tUpdate directory display.",
      "\t\tdir [d:][path][matchlist] [/s[ + - ! ]#] [/f[ + - ! ]#]",
      "\tChange directory.", "\t\t[cd] [d:][path]",
      "\tDelete selected files.", "\t\tdel [d:][path]matchlist",
      "\tDelete selected directories and contents.", "\t\tkilldir [d:]path",
      "\tSelect files.", "\t\tsel [ @ + - ] matchlist",
      "\tSwitch to the DOS window.", "\t\tmVn d",
      "\tInitiate Help  (1=basic help, 2 = extended)", "\t\tmVn h #",
      "\tToggle current PAUSE status.", "\t\tmVn p",
      "\tSet number of screen lines (25, 43, or 50, otherwise DOS)", "\t\tmVn r ##",
      "\tToggle current DIRECTION status.", "\t\tmVn t",
      "\tToggle between MVN SELECT and DIRECTORY state.", "\t\tmVn w",
      "\tChange directories to the next entry in the dir stack.", "\t\tmVn N",
      "\tChange directories to the previous entry in the dir stack.", "\t\tmVn P",
      "\tConditional exit (Verification window).", "\t\tmVn x",
      "\tUnconditional exit.", "\t\tmVn X",
      "\tInvoke program if locatable, else use default command line.",
      "\t\tm*n f progname.ext [param1] [param2] . . .",
      "\tStart the keyboard command with newest command stack entry.", "\t\tm*n l",
      "\tStart keyboard command with text provided.", "\t\tm*n p [command-line-text]",
      "\tEquivalent to mvn p except execution cycle is limited to", "\tone operation.",
      "\t\tm*n P [command-line-text]",
      "\tToggle DOS split screen.", "\t\tm*n s",
      "\tInitiate the popup menu window.", "\t\tm*n w",
      "\tInvoke program if locatable, else issue error-tone.",
      "\t\tm*n x progname.ext [param1] [param2] . . .",
      "\tAssign current directory to quick command, get x from", "\tkeyboard.", "\t\tm*n C",
      "\tDelete quick command, get x from keyboard.", "\t\tm*n D",
      "\tAdd the current keyboard command line as quick command,",
      "\tget x from the keyboard.", "\t\tm*n K",
      "\tExecute quick command, get x from keyboard.", "\t\tm*n X",
      " EMBEDDED VARIABLES",
      "\t\t<CTRL d>\tdisplay drive", "\t\t<CTRL p>\tdisplay path",
      "\t\t<CTRL n>\t8 character file name", "\t\t<CTRL x>\t3 character extension",
      "\t\t<CTRL D>\tcurrent drive letter", "\t\t<CTRL P>\tcurrent path",
      "\t\t<CTRL f>\tminimized filename",
      "  Additional variables (as displayed):",
      "\x04[ + - ! ]d\t\t\tbiased display drive",
      "\x04" "c\t\t\t\t\tlast character from keyboard",
      "\x04\x04\t\t\t\t\tsingle literal <> character"}},
    {1,
     {" PROGRAM INTRODUCTION",
      "Use the cursor and <RETURN> keys to navigate through the",
      " MRVNCFG MAIN MENU OPTIONS",
      " \xFE Load configuration file", " \xFE Configure", " \xFE Save configuration file",
      " \xFE eXit",
      " MRVNCFG COMMAND LINE ARGUMENTS",
      "\tMRVNCFG  [d:][path]cfgname[.cfg]",
      "\t-V[b m s c e v][25 43 50] -C[m c g] -X[a#][fF]",
      "where:",
      "\t[d:][path]cfgname[.cfg]", "\t\tconfiguration file to be edited",
      "\t-Video[bIOS|mONOCHROME|sNOW|cGA|eGA|vGA]", "\t\t[25LINES|43LINES|50LINES]",
      "\t-Color[mONOCHROME|cOLOR|gRAYSCALE]",
      "\t-eXecute           (default -Xa7f)",
      "\t\ta#\t  permitted audio tones for different errors:",
      "\t\t\t  1 (border) + 2 (syntax) + 4 (execution)",
      "\t\tf/F\t  enable Flashing color"}},
    {2, {"Enter the name of the file you wish to initialize the"}},
    {3,
     {" SELECT MVN CONFIGURATION TOPIC FOR UPDATE:",
      " \xFE command line Arguments", " \xFE select Color", " \xFE Sort order formats",
      " \xFE display Formats", " \xFE Keybindings", " \xFE command Overrides",
      " \xFE Quick lines", " \xFE Default DOS command", " \xFE mrvn Banner"}},
    {4, {"Enter the name of the file you wish to save the configuration"}},
    {5,
     {" The flags are used to select various processing options",
      " \xFE Switch to DOS window",
      "\t\t  Inhibit switch", "\t\t\x04 Switch and save", "\t\t  switch, Don't save",
      " \xFE Tell DOS of video lines", "\t\t  No", "\t\t\x04 Yes",
      " \xFE Display data",
      "\t\t\x04 New data", "\t\t  Re-sort", "\t\t  re-Sort and format",
      "\t\t  New data if change", "\t\t  Assume KQW errorlevel", "\t\t  No change",
      " \xFE subDirectory            [for keybindings only]",
      "\t\t\x04 No", "\t\t  Yes", "\t\t  Optional",
      " \xFE Pause on completion",
      "\t\t  After each command", "\t\t  After all selected", "\t\t\x04 Never",
      " \xFE On-error", "\t\t  Abort", "\t\t  Pause", "\t\t\x04 Ignore",
      " \xFE Embeddable              [for keybindings only]", "\t\t\x04 No", "\t\t  Yes",
      " \xFE sKip to cursor          [for keybindings only]", "\t\t\x04 No", "\t\t  Yes",
      " \xFE sWap out Morvane  [for override and default-command-line only]",
      "\t\t\x04 Use swap default", "\t\t  Never swap", "\t\t  Always swap"}},
    {6,
     {"Enter the initial startup arguments for the Morvane",
      "Morvane command line usage:",
      "\tMRVN [d:][path]matchlist @cfgfile -F# -S#",
      "\t-V [b m c s e v] [25 43 50]  -C[m c g]",
      "\t-X[a#][cC][dD][hH][mM][rR][tT][xX]",
      "\t-M[aA][cC][dD][pP]"}},
    {7,
     {" SELECT COLOR OPERATION:",
      " \xFE Change colors", " \xFE Restore default", " \xFE Pick color table",
      " \xFE caNcel changes",
      " CHANGE COLORS",
      "Use the two windows to select and change any of"}},
    {8,
     {" Configure the 8 directory display sort techniques.",
      "\tx  extension\t- alphabetical order",
      "\tn  name\t\t\t- alphabetical order",
      "\td  date\t\t\t- oldest first",
      "\ts  size\t\t\t- smallest first",
      "\tr  reverse order"}},
    {9,
     {" Configure the 8 directory display format specifications. Each",
      "\tD\tddMmmyy date string", "\td\t2 char day", "\tm\t2 char month",
      "\ty\t2 char year", "\tM\t3 char Month", "\tt\thh:mm time field",
      "\tn\t8 character name", "\tx\t3 character extension",
      "\tC\tsize in 8 characters, or \"  <DIR>  \" for a directory",
      "\tc\tsize in 8 characters, or 9 spaces for a directory",
      "\ts\t\x04 if the file is selected, otherwise a space",
      "\t\\\tfile status: \\ for a directory, otherwise a space",
      "\t/\tfile status: s (system), h (hidden), r (read-only),",
      "\t\t\\ (subdirectory) or a space, the first that applies",
      "\t\"text\"\tthe text itself"}},
    {10,
     {" Keybindings provide a mechanism for associating a set of",
      " OPERATION SELECTION",
      " The order of the entries is significant.  The shell considers",
      " \xFE Edit", " \xFE Insert before", " \xFE Append after", " \xFE Cut",
      " \xFE Paste after",
      " EDIT/INSERT OPERATIONS",
      " \xFE Label", " \xFE Matchlist", " \xFE Keystroke",
      "\t\t<ASCII>\t\t\tevery ordinary character key",
      "\t\t<ALT LETTER>\tevery Alt+letter key",
      "\t\t<CTRL LETTER>\tevery Ctrl+letter key",
      " \xFE Command set", " \xFE Help text", " \xFE Flags", " \xFE Cancel changes"}},
    {11,
     {" Command overrides provide a mechanism for specifying",
      "OPERATION SELECTION",
      " \xFE Edit", " \xFE Insert", " \xFE Paste before", " \xFE Cut",
      "EDIT/INSERT OPERATIONS",
      " \xFE Program Name", " \xFE Flags", " \xFE Cancel Changes"}},
    {12,
     {" Quicklines provide an alternative mechanism for",
      "OPERATION SELECTION",
      " \xFE Edit", " \xFE Insert", " \xFE Delete",
      "EDIT/INSERT OPERATIONS"}},
    {13, {"Enter the text string that is to appear on the upper"}},
    {14,
     {"This provides the command line that is used when the",
      "\t\tview \x04" "f",
      " \xFE Flags", " \xFE Command line"}},
};
// clang-format on

TEST(HelpTopics, FixedLinesInOrder)
{
    for (const Fixed &f : fixed_lines) {
        HelpTopic topic = help_topics[f.topic];
        // The first listed line must be exactly topic[1], the first line after the title.
        EXPECT_EQ(topic[1], f.lines[0]) << "first line of topic " << f.topic;
        // The search start moves past each match, so the listed lines must appear in this order.
        // Unlisted lines may sit between them.
        int at = 1;
        for (const std::string &want : f.lines) {
            int found = 0;
            // A match at index 0 is impossible because the search starts at 1 or later, so found
            // == 0 reliably means not found.
            for (int i = at; topic[i]; ++i)
                if (want == topic[i]) {
                    found = i;
                    break;
                }
            EXPECT_NE(found, 0) << "topic " << f.topic << ": missing or out of order: \"" << want
                                << "\"";
            // After a miss the start is kept, so the lines after a missing one are still searched
            // from the same place instead of all failing.
            if (found)
                at = found + 1;
        }
    }
}

TEST(HelpTopics, SectionsAreSeparated)
{
    // Every heading after the first section stands right below a separator
    // (topics 0, 1, 7, 10, 11 and 12 have several sections).
    struct Case {
        int topic;
        const char *heading;
    } cases[] = {
        {0, " INTRINSIC COMMANDS"},
        {0, " EMBEDDED VARIABLES"},
        {1, " MRVNCFG MAIN MENU OPTIONS"},
        {1, " MRVNCFG COMMAND LINE ARGUMENTS"},
        {7, " CHANGE COLORS"},
        {10, " OPERATION SELECTION"},
        {10, " EDIT/INSERT OPERATIONS"},
        {11, "OPERATION SELECTION"},
        {11, "EDIT/INSERT OPERATIONS"},
        {12, "OPERATION SELECTION"},
        {12, "EDIT/INSERT OPERATIONS"},
    };
    for (const Case &c : cases) {
        HelpTopic topic = help_topics[c.topic];
        // The search starts at 1, so a heading is never taken from the title.
        int i = 1;
        while (topic[i] && std::string(topic[i]) != c.heading)
            ++i;
        ASSERT_NE(topic[i], nullptr) << c.heading;
        // Checking only the first character is enough: SeparatorsAreDoubleLines already requires
        // any line holding 0xCD to be made only of 0xCD.
        EXPECT_EQ(topic[i - 1][0], '\xCD') << "topic " << c.topic << " " << c.heading;
    }
}

} // namespace
