// Fault injection for tests: make a chosen call of a platform service fail
// the way the real one can. Counting starts at 1 from the moment a fault is
// armed; 0 disarms. Each fault fires once. Production code never arms anything.
#pragma once

// The n-th call of near_alloc / far_alloc returns null.
void fault_near_alloc_at(long n);
void fault_far_alloc_at(long n);
// The heap is used up: the n-th call and every later one return null, until
// fault_reset.
void fault_near_alloc_from(long n);
void fault_far_alloc_from(long n);
// Calls of near_alloc / far_alloc counted since that fault was armed.
long fault_near_alloc_calls(void);
long fault_far_alloc_calls(void);
// The n-th dos_write transfers only `keep` bytes (0 = nothing) and reports
// a full disk for the rest.
void fault_short_write_at(long n, int keep);
// The n-th call of the given file service fails with the given DOS error.
enum FaultService {
    FAULT_OPEN,
    FAULT_CREATE,
    FAULT_READ,
    FAULT_WRITE,
    FAULT_CLOSE,
    FAULT_RENAME,
    FAULT_REPLACE,
    FAULT_COMMIT
};
void fault_file_error_at(FaultService service, long n, int dos_error_number);
// Disarms every fault and resets the counters.
void fault_reset(void);

// Faults armed and not yet fired. The services ask the functions below only
// while it is not 0: a call asked about no armed fault is not counted anyway,
// and a load or save of many records makes a great many calls.
extern int faults_armed;

// Asked by the services themselves, once per call: does this call fail?
int fault_near_alloc_fires(void);                 // 1 = return null
int fault_far_alloc_fires(void);                  // 1 = return null
int fault_short_write_fires(int *keep);           // 1 = cut the write to *keep bytes
int fault_file_error_fires(FaultService service); // the DOS error to fail with, or 0
