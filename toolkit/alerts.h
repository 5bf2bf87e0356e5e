// Alert tones on the speaker, timed with the BIOS clock.
#pragma once
#include <cstdint>

extern uint16_t tone_mask; // alert kinds (1, 2, 4, 8) that may sound

// Sounds the tones of an alert kind; a key typed ahead cuts the sequence
// short, so a burst of refused keys never holds the program.
void sound_alert(uint16_t kind);
// One tone for its ticks; 0 when a key typed ahead ended it early.
int play_tone(uint16_t frequency, uint32_t ticks);
