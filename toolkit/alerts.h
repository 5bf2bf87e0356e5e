// Alert tones on the speaker, timed with the BIOS clock.
#pragma once
#include <cstdint>

extern uint16_t tone_mask; // alert kinds (1, 2, 4, 8) that may sound

void sound_alert(uint16_t kind);
void play_tone(uint16_t frequency, uint32_t ticks);
