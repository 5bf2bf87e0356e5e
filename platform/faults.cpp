// Armed faults: each counts the calls of its service from the moment it was
// armed and fires once, on the chosen call.
#include "platform/faults.h"

int faults_armed;

namespace {

struct Fault {
    long at;     // the call that fails, counted from 1; 0 = disarmed
    long calls;  // calls made since the fault was armed
    int value;   // bytes kept or DOS error number
    int lasting; // every call from `at` on fails, not that one alone
};

constexpr int FILE_SERVICES = FAULT_COMMIT + 1;

Fault near_fault;                 // next failing near_alloc
Fault far_fault;                  // next failing far_alloc
Fault short_write_fault;          // next cut-short dos_write
Fault file_faults[FILE_SERVICES]; // next failing call of each file service

void arm(Fault &fault, long n, int value, int lasting = 0)
{
    faults_armed -= fault.at != 0;
    fault.at = n > 0 ? n : 0;
    faults_armed += fault.at != 0;
    fault.calls = 0;
    fault.value = value;
    fault.lasting = lasting;
}

// Counts one call; 1 when this is a call that must fail.
int fires(Fault &fault)
{
    if (fault.at == 0)
        return 0;
    if (++fault.calls < fault.at)
        return 0;
    if (!fault.lasting) {
        fault.at = 0;
        faults_armed--;
    }
    return 1;
}

} // namespace

void fault_near_alloc_at(long n) { arm(near_fault, n, 0); }
void fault_far_alloc_at(long n) { arm(far_fault, n, 0); }
void fault_near_alloc_from(long n) { arm(near_fault, n, 0, 1); }
void fault_far_alloc_from(long n) { arm(far_fault, n, 0, 1); }
long fault_near_alloc_calls(void) { return near_fault.calls; }
long fault_far_alloc_calls(void) { return far_fault.calls; }
void fault_short_write_at(long n, int keep) { arm(short_write_fault, n, keep < 0 ? 0 : keep); }

void fault_file_error_at(FaultService service, long n, int dos_error_number)
{
    unsigned index = unsigned(service); // the enum's range says nothing of what a caller passes
    if (index < unsigned(FILE_SERVICES))
        arm(file_faults[index], n, dos_error_number);
}

void fault_reset(void)
{
    arm(near_fault, 0, 0);
    arm(far_fault, 0, 0);
    arm(short_write_fault, 0, 0);
    for (Fault &fault : file_faults)
        arm(fault, 0, 0);
}

int fault_near_alloc_fires(void) { return fires(near_fault); }
int fault_far_alloc_fires(void) { return fires(far_fault); }

int fault_short_write_fires(int *keep)
{
    if (!fires(short_write_fault))
        return 0;
    *keep = short_write_fault.value;
    return 1;
}

int fault_file_error_fires(FaultService service)
{
    unsigned index = unsigned(service);
    if (index >= unsigned(FILE_SERVICES))
        return 0;
    Fault &fault = file_faults[index];
    return fires(fault) ? fault.value : 0;
}
