// Time from start to the first frame (the title box) of the real program on
// a pseudo-terminal of 80 x 25, once with a terminal that never answers the
// start-up query and once with one that answers at once; for the second,
// whether the frames after the answer use synchronized output. Goal: under
// 15 ms either way. Median and worst of RUNS starts each.
//
// The anchor, measured in the same run and taking turns with the program:
// this benchmark started again as a minimal program that opens the same
// pseudo-terminal (/dev/tty), puts it in raw mode and writes in one write
// the very bytes the program wrote up to its title box. What the program
// takes beyond it is its own start-up: options, defaults, the terminal's
// set-up and description, and drawing the frame.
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
#include <termios.h>
#include <vector>

#include "bench/median.h"

namespace {

constexpr int RUNS = 21;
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

// Starts `program` on a new pseudo-terminal (with `frame_file` as the
// anchor's argument when given) and times its first frame; the bytes read
// up to the title are left in *seen.
Run start_once(const char *program, const char *dir, int answering, const char *frame_file,
               std::string *seen_out = nullptr)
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
        if (frame_file)
            execl(program, program, "--anchor", frame_file, (char *)nullptr);
        else
            execl(program, program, (char *)nullptr);
        _exit(127);
    }
    std::string seen;
    if (read_until(fd, &seen, 0, TITLE, answering, t0 + GIVE_UP_MS))
        run.first_frame_ms = now_ms() - t0;
    if (seen_out)
        *seen_out = seen;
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

// The anchor: /dev/tty in raw mode, the frame in one write, then a wait
// for the end the benchmark sends.
int anchor(const char *frame_file)
{
    FILE *in = std::fopen(frame_file, "rb");
    if (!in)
        return 1;
    char frame[65536];
    size_t size = std::fread(frame, 1, sizeof frame, in);
    std::fclose(in);
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios mode;
    if (tty < 0 || tcgetattr(tty, &mode) != 0)
        return 1;
    cfmakeraw(&mode);
    if (tcsetattr(tty, TCSADRAIN, &mode) != 0 || write(tty, frame, size) != (ssize_t)size)
        return 1;
    pause();
    return 0;
}

// The median of `times`, or -1 when a start never showed its frame.
// -1 when a run gave no first frame (its time is negative).
double median_of(const std::vector<double> &times)
{
    if (times.empty() || *std::min_element(times.begin(), times.end()) < 0)
        return -1;
    return median(times);
}

void report(const char *what, std::vector<double> times, double anchor_ms, int sync_runs,
            int answering)
{
    double median = median_of(times);
    if (median < 0) {
        std::printf("%-26s no first frame within %d ms\n", what, GIVE_UP_MS);
        return;
    }
    std::printf("%-26s median %6.2f ms (%5.2fx the anchor), worst %6.2f ms: %s", what, median,
                median / anchor_ms, *std::max_element(times.begin(), times.end()),
                median < 15 ? "met" : "MISSED");
    if (answering)
        std::printf("; synchronized output after the answer in %d of %zu", sync_runs, times.size());
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--anchor") == 0)
        return anchor(argv[2]);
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
    // The anchor's frame: what the program wrote up to its title.
    std::string frame;
    start_once(program.c_str(), dir, 0, nullptr, &frame);
    std::string frame_file = std::string(dir) + "/frame";
    FILE *out = std::fopen(frame_file.c_str(), "wb");
    if (!out || frame.empty() || std::fwrite(frame.data(), 1, frame.size(), out) != frame.size() ||
        std::fclose(out) != 0) {
        std::printf("startup_bench: the program showed no first frame to copy\n");
        return 1;
    }
    std::printf("First frame after start (%s, pseudo-terminal 80 x 25), median of %d starts "
                "each,\ntaking turns with the anchor; goal: under 15 ms either way\n",
                program.c_str(), RUNS);
    std::vector<double> times[2], anchor_times;
    int sync_runs = 0;
    for (int i = 0; i < RUNS; i++) {
        anchor_times.push_back(start_once(self, dir, 0, frame_file.c_str()).first_frame_ms);
        for (int answering = 0; answering <= 1; answering++) {
            Run run = start_once(program.c_str(), dir, answering, nullptr);
            times[answering].push_back(run.first_frame_ms);
            sync_runs += answering ? run.sync_after_answer : 0;
        }
    }
    double anchor_ms = median_of(anchor_times);
    std::printf("%-26s median %6.2f ms, worst %6.2f ms (reads the %zu bytes from a file, opens "
                "/dev/tty,\n%-26s raw mode, writes them in one write)\n",
                "anchor:", anchor_ms, *std::max_element(anchor_times.begin(), anchor_times.end()),
                frame.size(), "");
    report("terminal never answers:", times[0], anchor_ms, 0, 0);
    report("terminal answers at once:", times[1], anchor_ms, sync_runs, 1);
    std::printf("left out: the shell that would start the program (fork and exec are in every "
                "figure);\n  the program's end after its frame (each run is ended with "
                "SIGTERM)\n");
    unlink(frame_file.c_str());
    rmdir(dir);
    return 0;
}
