// Answers: ESC [ ? parameters intermediates final. Two are read: DECRPM for
// mode 2026 (ESC [ ? 2026 ; Ps $ y), where Ps 1 (set) or 2 (reset) means the
// terminal has synchronized output, 0 or 4 that it has not; and the DEC
// cursor position reports that end the start-up's repeat probes, where
// column 5 means that the character was repeated: a hyphen on row 2, a
// multi-byte character on row 3. Those come in the DEC form (ESC [ ? row ;
// column [; page] R) or, as most terminals answer the plain request, in
// the plain form (ESC [ row ; column R), which is taken only when it lies
// whole in one read: cut, it goes on to the key decoder, which drops it.
#include "platform/terminal_answers.h"

#include <cstring>

const char SYNC_OUTPUT_QUERY[] = "\x1b[?2026$p";

namespace {

int is_final(uint8_t c) { return c >= 0x40 && c <= 0x7E; }

// The row and column of "row;column" or "row;column;page"; 0 when the
// answer is not of that form.
int cursor_place(const char *p, int len, int *row, int *column)
{
    int field = 0, value[3] = {0, 0, 0};
    for (int i = 0; i < len; i++) {
        if (p[i] == ';' && field < 2)
            field++;
        else if (p[i] >= '0' && p[i] <= '9' && value[field] < 1000)
            value[field] = value[field] * 10 + (p[i] - '0');
        else
            return 0;
    }
    *row = value[0];
    *column = value[1];
    return field >= 1;
}

void take_answer(AnswerScan *scan)
{
    static const char sync_prefix[] = "\x1b[?2026;";
    const int prefix = (int)sizeof sync_prefix - 1;
    const char *a = scan->answer;
    int len = scan->answer_len;
    int row = 0, column = 0;
    int body = a[2] == '?' ? 3 : 2; // after ESC [ ? or ESC [
    if (len == prefix + 3 && std::memcmp(a, sync_prefix, prefix) == 0 && a[len - 2] == '$' &&
        a[len - 1] == 'y')
        scan->sync_output = a[prefix] == '1' || a[prefix] == '2';
    else if (a[len - 1] == 'R' && cursor_place(a + body, len - body - 1, &row, &column) && row == 2)
        scan->repeat = column == 5;
    else if (a[len - 1] == 'R' && row == 3)
        scan->repeat_wide = column == 5;
}

// The length of a cursor report in the plain form from one of the probe's
// rows (ESC [ 2 ; column R, ESC [ 3 ; column R: no key looks like that)
// that lies whole in the read at in[i], or 0.
size_t plain_report_length(const uint8_t *in, size_t n, size_t i)
{
    if (!(in[i] == 0x1B && i + 3 < n && in[i + 1] == '[' &&
          (in[i + 2] == '2' || in[i + 2] == '3') && in[i + 3] == ';'))
        return 0;
    size_t j = i + 4;
    while (j < n && j - i < ANSWER_MAX && ((in[j] >= '0' && in[j] <= '9') || in[j] == ';'))
        j++;
    return j < n && in[j] == 'R' ? j + 1 - i : 0;
}

// Adds one byte to the answer begun; at its final byte the answer is read.
void continue_answer(AnswerScan *scan, uint8_t c)
{
    if (scan->answer_len < ANSWER_MAX)
        scan->answer[scan->answer_len] = (char)c;
    scan->answer_len++;
    if (!is_final(c))
        return;
    if (scan->answer_len <= ANSWER_MAX)
        take_answer(scan);
    scan->answer_len = 0;
}

} // namespace

void answer_scan_start(AnswerScan *scan)
{
    scan->answer_len = 0;
    scan->sync_output = -1;
    scan->repeat = -1;
    scan->repeat_wide = -1;
}

size_t answer_scan_feed(AnswerScan *scan, const uint8_t *in, size_t n, uint8_t *out)
{
    size_t kept = 0;
    size_t i = 0, len;
    while (i < n) {
        if (scan->answer_len > 0 && (in[i] == 0x1B || in[i] == 0x18)) {
            // ESC or CAN cuts an answer off; the ESC begins what follows.
            scan->answer_len = 0;
            if (in[i] == 0x18)
                i++;
        } else if (scan->answer_len > 0 && (in[i] < 0x20 || in[i] > 0x7E)) {
            // No answer holds such a byte: what was begun was a pasted
            // sequence, dropped whole, and the byte is a key again.
            scan->answer_len = 0;
        } else if (scan->answer_len > 0) {
            continue_answer(scan, in[i++]);
        } else if (in[i] == 0x1B && i + 2 < n && in[i + 1] == '[' && in[i + 2] == '?') {
            std::memcpy(scan->answer, "\x1b[?", 3);
            scan->answer_len = 3;
            i += 3;
        } else if ((len = plain_report_length(in, n, i)) > 0) {
            std::memcpy(scan->answer, in + i, len);
            scan->answer_len = (int)len;
            take_answer(scan);
            scan->answer_len = 0;
            i += len;
        } else {
            out[kept++] = in[i++];
        }
    }
    return kept;
}
