// Time from start to the first frame (the title box) of the real program on
// a pseudo-terminal of 80 x 25, once with a terminal that never answers the
// start-up query and once with one that answers at once; for the second,
// whether the frames after the answer use synchronized output. Goal: under
// 15 ms either way. Median and worst of RUNS starts each.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int RUNS = 15;
constexpr int GIVE_UP_MS = 3000;
const char TITLE[] = "MRVNCFG Version";
const char QUERY[] = "\x1b[?2026$p";
const char ANSWER[] = "\x1b[?2026;2$y";
const char SYNC_ON[] = "\x1b[?2026h";

double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Reads what the program wrote until `want` shows after `from` or the time
// is up; the query is answered when `answering`. Returns 1 when `want` came.
int read_until(int fd, std::string *seen, size_t from, const char *want, int answering,
               double deadline)
{
    while (seen->find(want, from) == std::string::npos) {
        int left = (int)(deadline - now_ms());
        struct pollfd p = {fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0)
            return 0;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return 0;
        size_t before = seen->size();
        seen->append(buf, (size_t)n);
        size_t query_from = before >= sizeof QUERY ? before - sizeof QUERY : 0;
        if (answering && seen->find(QUERY, query_from) != std::string::npos &&
            write(fd, ANSWER, sizeof ANSWER - 1) < 0)
            return 0;
    }
    return 1;
}

struct Run {
    double first_frame_ms; // -1: never came
    int sync_after_answer; // the frame after a key used synchronized output
};

Run start_once(const char *program, const char *dir, int answering)
{
    Run run = {-1, 0};
    struct winsize ws = {25, 80, 0, 0};
    int fd;
    double t0 = now_ms();
    pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
    if (pid < 0)
        return run;
    if (pid == 0) {
        if (chdir(dir) != 0)
            _exit(127);
        setenv("TERM", "xterm-256color", 1);
        execl(program, program, (char *)nullptr);
        _exit(127);
    }
    std::string seen;
    if (read_until(fd, &seen, 0, TITLE, answering, t0 + GIVE_UP_MS))
        run.first_frame_ms = now_ms() - t0;
    // A key brings the main screen: is its frame wrapped in synchronized output?
    if (answering && run.first_frame_ms >= 0 && write(fd, " ", 1) == 1)
        run.sync_after_answer = read_until(fd, &seen, seen.size(), SYNC_ON, 1, now_ms() + 1000);
    kill(pid, SIGTERM);
    int status;
    // The program drains its input for up to 200 ms on the way out.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(fd);
    return run;
}

void report(const char *what, std::vector<double> times, int sync_runs, int answering)
{
    std::sort(times.begin(), times.end());
    if (times.empty() || times.front() < 0) {
        std::printf("%-34s no first frame within %d ms\n", what, GIVE_UP_MS);
        return;
    }
    std::printf("%-34s median %6.2f ms, worst %6.2f ms over %zu starts (goal: under 15)",
                what, times[times.size() / 2], times.back(), times.size());
    if (answering)
        std::printf("; synchronized output after the answer in %d of %zu", sync_runs, times.size());
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    self[n] = 0;
    std::string program = argc > 1 ? argv[1] : std::string(self, strrchr(self, '/')) + "/mrvncfg";
    if (access(program.c_str(), X_OK) != 0) {
        std::printf("startup_bench: no program at %s\n", program.c_str());
        return 1;
    }
    char dir[] = "/tmp/mrvn-startup-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    std::printf("First frame after start (%s, pseudo-terminal 80 x 25)\n", program.c_str());
    for (int answering = 0; answering <= 1; answering++) {
        std::vector<double> times;
        int sync_runs = 0;
        for (int i = 0; i < RUNS; i++) {
            Run run = start_once(program.c_str(), dir, answering);
            times.push_back(run.first_frame_ms);
            sync_runs += run.sync_after_answer;
        }
        report(answering ? "terminal answers at once:" : "terminal never answers:", times,
               sync_runs, answering);
    }
    rmdir(dir);
    return 0;
}
