// Critical-error and break handling.
#include "shell/critical.h"

#include "platform/pc.h"

uint16_t in_critical_box = 0; // set while the critical-error box is up: no DOS calls then

void install_handlers(void)
{
    platform_install_vectors();
}

void remove_handlers(void)
{
    platform_remove_vectors();
}
