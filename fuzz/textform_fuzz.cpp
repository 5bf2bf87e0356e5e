// Arbitrary bytes as the text form of a configuration. Text that builds must
// dump to plain ASCII text that builds to the very same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "config/config.h"
#include "config/config_file.h"
#include "config/lists.h"
#include "config/text_form_read.h"
#include "config/text_form_write.h"
#include "shell/status.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"

namespace {

std::string work_directory; // scratch files, in memory where possible

void remove_work_directory(void)
{
    for (const char *name : {"/ONCE.CFG", "/TWICE.CFG"})
        unlink((work_directory + name).c_str());
    rmdir(work_directory.c_str());
}

void ignore_report(int, const char *)
{
}

void prepare(void)
{
    char pattern[] = "/dev/shm/mrvncfg-textfuzz-XXXXXX";
    char fallback[] = "/tmp/mrvncfg-textfuzz-XXXXXX";
    const char *made = mkdtemp(pattern);
    if (!made)
        made = mkdtemp(fallback);
    if (!made)
        abort();
    work_directory = made;
    atexit(remove_work_directory);
    report_error_hook = ignore_report;
    tone_mask = 0;
    status_hold_count = 1;
}

std::string read_all(const std::string &path)
{
    std::string bytes;
    FILE *in = fopen(path.c_str(), "rb");
    if (!in)
        abort();
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.append(chunk, n);
    fclose(in);
    return bytes;
}

std::string saved(const std::string &path)
{
    unlink(path.c_str());
    if (!save_config(path.c_str()))
        abort();
    return read_all(path);
}

std::string dumped(void)
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    if (!out || !write_text_form(out))
        abort();
    fclose(out);
    std::string text(buffer, size);
    free(buffer);
    for (unsigned char c : text)
        if (c != '\n' && (c < 0x20 || c > 0x7E))
            abort();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int ready = (prepare(), 1);
    (void)ready;
    TextFormError error;
    if (read_text_form((const char *)data, size, &error)) {
        std::string once = saved(work_directory + "/ONCE.CFG");
        std::string text = dumped();
        if (!read_text_form(text.data(), text.size(), &error))
            abort();
        if (saved(work_directory + "/TWICE.CFG") != once)
            abort();
    } else if (error.line < 1 || !error.text[0]) {
        abort(); // every refusal names its line and its reason
    }
    free_lists();
    return 0;
}
