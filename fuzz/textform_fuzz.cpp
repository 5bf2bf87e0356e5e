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
#include "fuzz/scratch.h"
#include "shell/status.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"

namespace {

void ignore_report(int, const char *) {}

void prepare(void)
{
    make_scratch_directory("textfuzz");
    report_error_hook = ignore_report;
    tone_mask = 0;
    status_hold_count = 1;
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
        std::string once = saved("ONCE.CFG");
        std::string text = dumped();
        if (!read_text_form(text.data(), text.size(), &error))
            abort();
        if (saved("TWICE.CFG") != once)
            abort();
    } else if (error.line < 1 || !error.text[0]) {
        abort(); // every refusal names its line and its reason
    }
    free_lists();
    return 0;
}
