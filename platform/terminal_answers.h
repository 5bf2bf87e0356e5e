// The terminal's answers to our queries (ESC [ ? ... final), picked out of
// the input as they arrive: the start-up asks whether synchronized output
// exists and draws its first frame without waiting, and the answer turns
// the mode on whenever it comes. No key is sent as ESC [ ?, so such a
// sequence is never a key; it is taken out of the input whole, also when a
// read ends in its middle. (A read that ends after ESC or ESC [ passes them
// on, so that a lone Esc is never held up; the key decoder then drops the
// answer whole, and synchronized output stays off.)
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int ANSWER_MAX = 40; // longer "answers" are thrown away unread

struct AnswerScan {
    char answer[ANSWER_MAX]; // an answer begun and not yet ended
    int answer_len;          // 0 = none begun
    int sync_output;         // -1 not answered yet; 0 or 1 as the terminal said
    int repeat;              // -1 not answered yet; 1 when the cursor answer from
                             // row 2 said column 5: REP works (see probe_terminal)
    int repeat_wide;         // the same from row 3: REP repeats a multi-byte character
};

void answer_scan_start(AnswerScan *scan);

// Takes n bytes read from the terminal and writes to out (room for n) the
// bytes that are not answers; returns their number.
size_t answer_scan_feed(AnswerScan *scan, const uint8_t *in, size_t n, uint8_t *out);

// The query whose answer answer_scan_feed understands.
extern const char SYNC_OUTPUT_QUERY[];
