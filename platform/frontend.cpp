// The active front end. It starts as the headless machine, so that the
// services work before a front end has been chosen.
#include "platform/frontend.h"

#include "platform/headless.h"
#include "platform/mouse.h"
#include "platform/pc.h"

static const FrontEnd headless_front_end = {
    .present = headless_present,
    .poll_input = headless_poll_input,
    .now_ms = headless_now_ms,
    .local_epoch_seconds = headless_local_epoch_seconds,
    .speaker = headless_speaker,
    .shutdown = headless_shutdown,
    .sleep_ms = headless_sleep_ms,
    .keys_typed_ahead = nullptr,
};

// Called through by every service of the virtual PC.
FrontEnd frontend = headless_front_end;

void frontend_use_headless(void)
{
    headless_reset();
    frontend = headless_front_end;
    pc_reset();
    mouse_set_present(1);
    pc_sync_clock(0);
}
