// The quick-line editor. It keeps no copy of the entries: each pass scans
// the block, and every change rewrites the block in place.
//
// A block read from a file may be anything, so the scan never looks past
// the block's last byte: entries beyond the fiftieth are not listed but move
// along with the rest, and data without an ending NUL is given one when the
// block is next rewritten. An entry that does not show whole in the entry
// editor (a command line over 59 characters, or more than one string) is
// opened after a notice; saving it stores what the editor shows.
#include "config/quick_lines.h"

#include <cstring>

#include "config/config.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"
#include "toolkit/selector.h"
#include "toolkit/text_editor.h"
#include "toolkit/window.h"

namespace {

constexpr int16_t BLOCK = QUICK_LINES_SIZE;
constexpr int16_t MAX_ENTRIES = 50;
constexpr int16_t LINE_SIZE = 60; // a work-buffer line: at most 59 characters
constexpr uint16_t HELP_QUICK_LINES = 12;
constexpr uint16_t HELP_OPERATIONS = 10;
constexpr uint16_t LIST_MENU =
    SEL_DIGITS | SEL_HOT_FIRST | SEL_PULL_UP | SEL_LEFT_CANCELS | SEL_CHAR_COLUMN;
constexpr uint16_t SUB_MENU =
    SEL_DIGITS | SEL_HOT_LETTER | SEL_POP_ABOVE | SEL_RIGHT_CHOOSES | SEL_LEFT_CANCELS;
constexpr uint16_t EDITOR = ED_SHIFT_LEFT | ED_LIFT | ED_VARIABLES;
const char editor_title[] = "Quick Character/Command Line";
const char shown_cut[] = "Text shown cut to fit; Esc keeps it whole";

enum Operation { OP_EDIT, OP_INSERT, OP_DELETE };
const char *const operation_entries[] = {"Edit", "Insert", "Delete"};

// What one scan of the block found.
struct BlockScan {
    int16_t total;              // entries in the block, listed or not
    int16_t count;              // entries listed: the first 50
    int16_t start[MAX_ENTRIES]; // where each listed entry begins
    int16_t end[MAX_ENTRIES];   // where it ends: the next entry, or data_end
    int16_t data_end;           // the block's ending NUL; BLOCK when it has none
};

// Line 1 the selection character, line 2 the command line.
typedef char WorkBuffer[2][LINE_SIZE];

// The list's texts: selection character and command line, cut to fit.
char list_texts[MAX_ENTRIES][LINE_SIZE + 1];

// The byte after the entry that starts at `at`: past the empty string that
// ends it, or BLOCK when the block ends first.
int16_t skip_entry(int16_t at)
{
    for (;;) {
        while (at < BLOCK && quick_lines[at])
            at++;
        if (at + 1 >= BLOCK)
            return BLOCK;
        at++;
        if (!quick_lines[at])
            return (int16_t)(at + 1);
    }
}

void scan_block(BlockScan &scan)
{
    scan.total = scan.count = 0;
    int16_t at = 0;
    while (at < BLOCK && quick_lines[at]) {
        int16_t next = skip_entry(at);
        if (scan.count < MAX_ENTRIES) {
            scan.start[scan.count] = at;
            scan.end[scan.count] = next;
            scan.count++;
        }
        scan.total++;
        at = next;
    }
    scan.data_end = at;
}

// The first string of an entry, cut to a work-buffer line after its
// selection character and never read past the block.
void entry_text(char *out, int16_t at, int16_t size)
{
    int16_t n = 0;
    while (n < size - 1 && at + n < BLOCK && quick_lines[at + n]) {
        out[n] = (char)quick_lines[at + n];
        n++;
    }
    out[n] = 0;
}

// Moves the data from `from` on (its ending NUL included) to `to` and ends
// it there with a NUL, which a block without one thus gains.
void move_rest(int16_t from, int16_t to, const BlockScan &scan)
{
    int16_t length = (int16_t)(scan.data_end - from);
    memmove(quick_lines + to, quick_lines + from, (size_t)length);
    quick_lines[to + length] = 0;
}

// Writes the work buffer as the entry from p up to replaced_end (p itself
// for a new entry); 1 when stored, 0 after the room report.
int store_entry(const BlockScan &scan, int16_t p, int16_t replaced_end, int is_new,
                const WorkBuffer work)
{
    int16_t length = (int16_t)strlen(work[1]);
    int16_t need = (int16_t)(length + 3);
    int16_t following = (int16_t)(scan.data_end - replaced_end); // without the ending NUL
    int16_t available = (int16_t)(BLOCK - p - (following + 1));
    if ((is_new && scan.total >= MAX_ENTRIES) || need >= available) {
        report_insufficient_room();
        return 0;
    }
    // In place: the following part goes to the very end of the block, the
    // entry is written at p, and the following part comes down behind it.
    int16_t parked = (int16_t)(BLOCK - following);
    memmove(quick_lines + parked, quick_lines + replaced_end, (size_t)following);
    quick_lines[p] = (uint8_t)work[0][0];
    memcpy(quick_lines + p + 1, work[1], (size_t)length);
    quick_lines[p + 1 + length] = 0;
    quick_lines[p + 2 + length] = 0;
    memmove(quick_lines + p + need, quick_lines + parked, (size_t)following);
    quick_lines[p + need + following] = 0;
    changes_made = 1;
    return 1;
}

// The two-line editor; an accepted text without a selection character is
// refused with a tone and stays in the editor as typed.
int run_entry_editor(WorkBuffer work, int16_t row, int16_t col)
{
    Window *box = nullptr;
    int accepted;
    for (;;) {
        accepted = edit_text(EDITOR | ED_KEEP_WINDOW, box, row, col, 2, LINE_SIZE, 40, editor_title,
                             &work[0][0], HELP_QUICK_LINES);
        if (!accepted || work[0][0])
            break;
        sound_alert(1);
    }
    close_window(box);
    return accepted;
}

// Whether the entry shows whole in the work buffer: one string, its
// command line no longer than a line (one from a file may be either).
int entry_fits(const BlockScan &scan, int16_t i)
{
    int16_t first_end = scan.start[i];
    while (first_end < BLOCK && quick_lines[first_end])
        first_end++;
    return first_end - scan.start[i] - 1 <= LINE_SIZE - 1 && scan.end[i] == first_end + 2;
}

void edit_entry(const BlockScan &scan, int16_t i, int16_t row, int16_t col)
{
    if (!entry_fits(scan, i))
        report_error(ERROR_NOTED, shown_cut);
    WorkBuffer work = {};
    work[0][0] = (char)quick_lines[scan.start[i]];
    entry_text(work[1], (int16_t)(scan.start[i] + 1), LINE_SIZE);
    if (run_entry_editor(work, row, col))
        store_entry(scan, scan.start[i], scan.end[i], 0, work);
}

// A new entry at p, before the entry that stands there.
void insert_entry(const BlockScan &scan, int16_t p, int16_t row, int16_t col)
{
    WorkBuffer work = {};
    if (run_entry_editor(work, row, col))
        store_entry(scan, p, p, 1, work);
}

void delete_entry(const BlockScan &scan, int16_t i)
{
    move_rest(scan.end[i], scan.start[i], scan);
    changes_made = 1;
}

// Shows the list and runs one operation; 0 when the editor is to end.
int run_list_pass(int16_t &position, int16_t row, int16_t col)
{
    BlockScan scan;
    scan_block(scan);
    if (scan.count == 0) {
        insert_entry(scan, 0, (int16_t)(row + 2), (int16_t)(col + 10));
        changes_made = 1;
        return 0;
    }
    const char *texts[MAX_ENTRIES];
    for (int16_t i = 0; i < scan.count; i++) {
        entry_text(list_texts[i], scan.start[i], LINE_SIZE + 1);
        texts[i] = list_texts[i];
    }
    if (position >= scan.count)
        position = 0;
    Window *list = nullptr, *ops = nullptr;
    int16_t list_row = 0, ops_row = 0, op = OP_EDIT;
    int go_on = select_entry(LIST_MENU, row, col, scan.count, texts, list, position, list_row,
                             HELP_QUICK_LINES);
    if (go_on && select_entry(SUB_MENU, (int16_t)(list_row + 2), (int16_t)(col + 5), 3,
                              operation_entries, ops, op, ops_row, HELP_OPERATIONS)) {
        int16_t below = (int16_t)(ops_row + 2), right = (int16_t)(col + 10);
        switch (op) {
        case OP_EDIT: edit_entry(scan, position, below, right); break;
        case OP_INSERT: insert_entry(scan, scan.start[position], below, right); break;
        case OP_DELETE:
            delete_entry(scan, position);
            go_on = scan.total > 1;
            break;
        }
    }
    close_window(ops);
    close_window(list);
    return go_on;
}

} // namespace

void edit_quick_lines(int16_t row, int16_t col)
{
    int16_t position = 0; // kept from one operation to the next
    while (run_list_pass(position, row, col))
        ;
}
