// Critical-error and break handling.
#pragma once
#include <cstdint>

// Set while the critical-error box is up: no DOS call may be made then.
extern uint16_t in_critical_box;

void install_handlers(void);
void remove_handlers(void);
