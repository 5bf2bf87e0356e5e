// The keystroke table row by row, rebuilt here from the published groups:
// the letter table, the digit and function-key formulas, the punctuation
// codes and the fixed rows.
#include "bindings/keystroke_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Row {
    std::string name;
    unsigned code;
};

// Rows are built in the table's order: for each letter its Alt row, then its Ctrl row where the
// Ctrl code is not 0 (C and F have none). Then come digits, the two Space rows, punctuation, the
// fixed rows, function keys, and finally the three range rows.
std::vector<Row> expected_rows(void)
{
    // letter, Alt code, Ctrl code (0 = no Ctrl row)
    // clang-format off
    const struct { char letter; unsigned alt, ctrl; } letters[26] = {
        {'A', 0x11E, 0x1}, {'B', 0x130, 0x2}, {'C', 0x12E, 0},    {'D', 0x120, 0x4},
        {'E', 0x112, 0x5}, {'F', 0x121, 0},   {'G', 0x122, 0x7},  {'H', 0x123, 0x80},
        {'I', 0x117, 0x81}, {'J', 0x124, 0x82}, {'K', 0x125, 0xB}, {'L', 0x126, 0xC},
        {'M', 0x132, 0x83}, {'N', 0x131, 0xE}, {'O', 0x118, 0xF}, {'P', 0x119, 0x10},
        {'Q', 0x110, 0x11}, {'R', 0x113, 0x12}, {'S', 0x11F, 0x13}, {'T', 0x114, 0x14},
        {'U', 0x116, 0x15}, {'V', 0x12F, 0x16}, {'W', 0x111, 0x17}, {'X', 0x12D, 0x18},
        {'Y', 0x115, 0x19}, {'Z', 0x12C, 0x1A},
    };
    // clang-format on
    std::vector<Row> rows;
    // Ctrl+H, I, J and M take 0x80..0x83 because 8 and 0xA already belong to the BACKSPACE and
    // Ctrl RETURN rows. With 26 Alt rows and 24 Ctrl rows, the letters fill rows 0..49.
    for (const auto &l : letters) {
        rows.push_back({std::string("Alt ") + l.letter, l.alt});
        if (l.ctrl)
            rows.push_back({std::string("Ctrl ") + l.letter, l.ctrl});
    }
    for (int i = 1; i <= 10; i++) {
        // i % 10 puts '0' last, after '9'. The Alt codes run from 0x177 + 1 = 0x178 for Alt 1 to
        // 0x180 for Alt 9, and Alt 0 is 0x181.
        char digit = (char)('0' + i % 10);
        rows.push_back({std::string(1, digit), (unsigned)digit});
        rows.push_back({std::string("Alt ") + digit, i < 10 ? 0x177u + i : 0x181u});
    }
    rows.push_back({"Alt SPACE", 0x820});
    rows.push_back({"Ctrl SPACE", 0x420});
    // clang-format off
    const unsigned punctuation[] = {0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28,
                                    0x29, 0x5F, 0x2B, 0x2D, 0x182, 0x3D, 0x183, 0x5B, 0x5D,
                                    0x7B, 0x7D, 0x3B, 0x3A, 0x22, 0x27, 0x60, 0x5C, 0x2C,
                                    0x2E, 0x2F, 0x7E, 0x7C, 0x3C, 0x3E, 0x3F};
    // clang-format on
    for (unsigned code : punctuation)
        rows.push_back({code == 0x182   ? "Alt -"
                        : code == 0x183 ? "Alt ="
                                        : std::string(1, (char)code),
                        code});
    // clang-format off
    const Row others[] = {{"INS", 0x152},           {"DEL", 0x153},
                          {"BACKSPACE", 0x8},       {"Ctrl RETURN", 0xA},
                          {"[ALT RETURN]", 0x11C},  {"[Keypad RETURN]", 0x101},
                          {"[Keypad mid/5]", 0x14C}, {"<Keypad +>", 0x102},
                          {"<Keypad ->", 0x103},    {"Ctrl PGUP", 0x184},
                          {"Ctrl PGDN", 0x176}};
    // clang-format on
    rows.insert(rows.end(), std::begin(others), std::end(others));
    // Example for n = 1: F1 is 0x13B, Shift F1 is 0x154, Alt F1 is 0x168 and Ctrl F1 is 0x15E.
    // Each group steps by one up to F10.
    for (unsigned n = 1; n <= 10; n++) {
        std::string f = "F" + std::to_string(n);
        rows.push_back({f, 0x13A + n});
        rows.push_back({"Shift " + f, 0x153 + n});
        rows.push_back({"Alt " + f, 0x167 + n});
        rows.push_back({"Ctrl " + f, 0x15D + n});
    }
    // The three range rows come last with codes 0xFFFF, 0xFFFE and 0xFFFD.
    rows.push_back({"ASCII", 0xFFFF});
    rows.push_back({"Ctrl LETTERS", 0xFFFE});
    rows.push_back({"Alt LETTERS", 0xFFFD});
    return rows;
}

TEST(KeystrokeNames, EveryRowMatchesItsGroup)
{
    std::vector<Row> rows = expected_rows();
    // ASSERT rather than EXPECT: the loop below indexes rows up to KEYSTROKE_ROWS, so a size
    // mismatch must stop the test first.
    ASSERT_EQ(rows.size(), (size_t)KEYSTROKE_ROWS);
    for (int i = 0; i < KEYSTROKE_ROWS; i++) {
        SCOPED_TRACE("row " + std::to_string(i) + " " + rows[i].name);
        EXPECT_EQ(keystroke_names[i].text, rows[i].name);
        EXPECT_EQ(keystroke_names[i].key, rows[i].code);
        EXPECT_LE(rows[i].name.size(), 15u);
    }
}

// Codes that no row holds return KEYSTROKE_NONE: 3 and 6 because Ctrl C and Ctrl F have no row,
// and 13, 9, 0x61, 843 and 0x20 because they are not in the table. In the found cases, 0x121 (Alt
// F) is row 9, after the two rows each for A, B, D and E and the one row for C. The digit '1'
// (0x31) is row 50, the first row after the 50 letter rows.
TEST(KeystrokeNames, FindGivesTheFirstRowOrNone)
{
    // Every code stands once, so each row is found at its own index.
    for (int16_t i = 0; i < KEYSTROKE_ROWS; i++)
        EXPECT_EQ(find_keystroke_row(keystroke_names[i].key), i) << keystroke_names[i].text;
    // clang-format off
    const struct { KeyCode key; int16_t row; } cases[] = {
        {0x121, 9},  {0x31, 50},   {0x11C, 110}, {0x820, 70}, {0xA, 109}, {0x13B, 117},
        {0x144, 153}, {0xFFFD, 159}, {13, KEYSTROKE_NONE}, {9, KEYSTROKE_NONE},
        {3, KEYSTROKE_NONE}, {6, KEYSTROKE_NONE}, {0x61, KEYSTROKE_NONE}, {843, KEYSTROKE_NONE},
        {0x20, KEYSTROKE_NONE},
    };
    // clang-format on
    for (const auto &c : cases)
        EXPECT_EQ(find_keystroke_row(c.key), c.row) << std::hex << c.key;
}

} // namespace
