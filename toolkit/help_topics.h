// The fifteen help topics that F1 shows: fixed text, one topic per screen.
//
// A topic is a null-terminated array of line pointers. Line 0 is the title
// that goes on the help window's frame; lines 1 to n are the text. Up to four
// leading tabs indent a line and inner tabs separate columns (a tab advances
// to the next multiple of 4). Character 0x04 (a diamond) marks a flag's
// default value and stands in the embedded variables, 0xFE (a small square)
// precedes each item a section explains, and lines of 0xCD separate sections.
#pragma once
#include <cstdint>

typedef const char *const *HelpTopic;

constexpr uint16_t HELP_TOPIC_COUNT = 15;

// Indexed by topic number, 0 to 14.
extern const HelpTopic help_topics[HELP_TOPIC_COUNT];
