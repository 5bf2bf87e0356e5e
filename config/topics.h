// The configuration topic menu and the simple text settings it edits itself:
// the shell's start-up arguments, the sort orders, the display formats and
// the banner.
#pragma once

void edit_topics(void);
