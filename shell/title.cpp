// The title box. For now only the display switch that it makes before
// anything is shown; the box itself comes later.
#include "shell/status.h"
#include "shell/video.h"

void show_title(int64_t start_seconds)
{
    (void)start_seconds;
    apply_video_state(target_state);
}
