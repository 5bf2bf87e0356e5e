// The quick-line editor: lists the entries of the quick-line block and
// edits, inserts and deletes them in the block itself.
#pragma once
#include <cstdint>

// Runs the editor with the list's top-left corner at (row, col). Returns
// when the user leaves the list, when the block holds no entry any more,
// or once the first entry of an empty block has been dealt with.
void edit_quick_lines(int16_t row, int16_t col);
