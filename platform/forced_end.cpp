// The forced end: a flag and a self-pipe written by the signal handlers, and
// the orderly end that the main flow carries out when its wait sees them.
#include "platform/forced_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/frontend.h"

const char *(*keep_work_hook)(void) = nullptr; // the program's emergency copy, once connected
int forced_end_deferred = 0; // the program ends by itself after its screens have stored their work

namespace {

volatile sig_atomic_t request = FORCED_NONE; // the first request; kept until the end
int wake_pipe[2] = {-1, -1};                 // [0] polled by the front end, [1] written by handlers

constexpr int NOTICE_EXIT_CODE = 1; // leaving from the size notice, as before

int signal_of(int why)
{
    return why == FORCED_HANGUP ? SIGHUP : why == FORCED_TERMINATE ? SIGTERM : 0;
}

} // namespace

void end_by_signal(int sig)
{
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

namespace {
sigset_t held_before; // the mask that forced_end_release puts back
}

void forced_end_hold(void)
{
    sigset_t hold;
    sigemptyset(&hold);
    for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGQUIT})
        sigaddset(&hold, sig);
    sigprocmask(SIG_BLOCK, &hold, &held_before);
}

void forced_end_release(void) { sigprocmask(SIG_SETMASK, &held_before, nullptr); }

void forced_end_setup(void)
{
    if (wake_pipe[0] >= 0)
        return;
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_pipe[0] = wake_pipe[1] = -1; // the wait then wakes by EINTR alone
}

int forced_end_wake_fd(void) { return wake_pipe[0]; }

void forced_end_request(int why)
{
    if (request != FORCED_NONE)
        return;
    request = why;
    if (wake_pipe[1] >= 0) {
        char byte = 1;
        ssize_t ignored = write(wake_pipe[1], &byte, 1);
        (void)ignored;
    }
}

int forced_end_pending(void) { return request; }

// The line for standard error: "mrvncfg: " + reason + "; " + what the hook
// said, into out. Without a hook's word the size notice still says that
// nothing was saved; a signal says nothing (0 returned, out empty).
static int forced_end_message(int why, const char *kept, char *out, unsigned size)
{
    static const char *const reasons[] = {"", "the terminal hung up", "asked to end (SIGTERM)",
                                          "ended at the terminal size notice"};
    out[0] = 0;
    if (!kept && why != FORCED_SIZE_NOTICE)
        return 0;
    const char *reason = why >= FORCED_HANGUP && why <= FORCED_SIZE_NOTICE ? reasons[why] : "ended";
    std::snprintf(out, size, "mrvncfg: %s; %s\n", reason, kept ? kept : "nothing was saved");
    return 1;
}

void forced_end_check(void)
{
    int why = request;
    if (why == FORCED_NONE)
        return;
    const char *kept = keep_work_hook ? keep_work_hook() : nullptr;
    if (frontend.shutdown)
        frontend.shutdown();
    char line[600];
    if (forced_end_message(why, kept, line, sizeof line)) {
        std::fputs(line, stderr);
        std::fflush(stderr);
    }
    if (int sig = signal_of(why))
        end_by_signal(sig);
    std::exit(NOTICE_EXIT_CODE);
}
