// Alert tones: the speaker is driven through timer channel 2 and each tone
// is timed with the BIOS tick count.
#include "toolkit/alerts.h"

#include "platform/pc.h"

uint16_t tone_mask = 7; // alert kinds that sound; kind 8 only after -Xa

namespace {

struct Tone {
    uint16_t frequency; // hertz
    uint32_t ticks;     // BIOS timer ticks, 1/18.2 s each
};

struct ToneSequence {
    const Tone *tones;
    int count;
};

constexpr Tone MOVE_BLOCKED[] = {{100, 1}};
constexpr Tone KEY_REFUSED[] = {{440, 1}, {880, 1}};
constexpr Tone ERROR_TONES[] = {{1000, 2}, {400, 2}};
constexpr Tone FATAL_TONES[] = {{600, 1}, {1200, 1}, {600, 1}, {1200, 1}, {600, 1}, {1200, 1}};

constexpr uint32_t PIT_CLOCK = 1193180;      // input clock of the timer, hertz
constexpr uint32_t TICKS_PER_DAY = 0x1800B0; // what the BIOS count reaches at midnight
constexpr uint16_t TIMER_CONTROL = 0x43;
constexpr uint16_t TIMER_CHANNEL_2 = 0x42;
constexpr uint16_t SPEAKER_GATE = 0x61;

template <int N>
constexpr ToneSequence sequence(const Tone (&tones)[N])
{
    return {tones, N};
}

ToneSequence sequence_for(uint16_t kind)
{
    switch (kind) {
    case 8: return sequence(FATAL_TONES);
    case 2: return sequence(KEY_REFUSED);
    case 4: return sequence(ERROR_TONES);
    default: return sequence(MOVE_BLOCKED);
    }
}

// Waits with the BIOS tick count. When the count passes midnight it starts
// again from 0; from the read that reports this, a day's ticks are added to
// every later read of the same wait, so the wait ends on time. A midnight
// reported by the first read happened before the wait and changes nothing.
// A key typed ahead ends the wait early (returns 0): the tone answers a key
// the user has already gone past, and a held key or a paste must not queue
// one tone's time for every key with the next real key waiting behind.
int wait_ticks(uint32_t duration)
{
    uint8_t midnight = 0;
    int32_t target = int32_t(bios_ticks(&midnight) + duration);
    uint32_t day_offset = 0;
    for (;;) {
        if (pc_key_typed_ahead())
            return 0;
        uint32_t now = bios_ticks(&midnight);
        if (midnight)
            day_offset += TICKS_PER_DAY;
        if (int32_t(now + day_offset) >= target)
            return 1;
    }
}

} // namespace

void sound_alert(uint16_t kind)
{
    kind &= tone_mask;
    if (kind == 0)
        return;
    ToneSequence tones = sequence_for(kind);
    for (int i = 0; i < tones.count; ++i)
        if (!play_tone(tones.tones[i].frequency, tones.tones[i].ticks))
            return; // cut short by a key: the rest of the sequence too
}

int play_tone(uint16_t frequency, uint32_t ticks)
{
    if (frequency == 0) // no divisor gives 0 Hz: keep the time, stay silent
        return wait_ticks(ticks);
    uint32_t divisor = PIT_CLOCK / frequency;
    port_out(TIMER_CONTROL, 0xB6); // channel 2, low then high byte, square wave, binary
    port_out(TIMER_CHANNEL_2, uint8_t(divisor & 0xFF));
    port_out(TIMER_CHANNEL_2, uint8_t(divisor >> 8 & 0xFF));
    port_out(SPEAKER_GATE, uint8_t(port_in(SPEAKER_GATE) | 3));
    int whole = wait_ticks(ticks);
    port_out(SPEAKER_GATE, uint8_t(port_in(SPEAKER_GATE) & 0xFC));
    return whole;
}
