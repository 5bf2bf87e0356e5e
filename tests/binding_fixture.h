// Small key-binding lists for the binding editors' tests: bindings built
// from plain texts, the list read back as texts, and the error reports
// caught instead of shown.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bindings/binding_list.h"
#include "config/config.h"
#include "config/lists.h"
#include "config/text_copy.h"
#include "platform/headless.h"
#include "toolkit/error_report.h"

namespace fixture {

// A LineList written as lines joined by '|' ("" = the empty list).
inline std::string line_list(const std::string &joined)
{
    std::string bytes;
    size_t start = 0;
    while (!joined.empty() && start <= joined.size()) {
        size_t bar = joined.find('|', start);
        bytes += joined.substr(start, bar - start);
        bytes += '\0';
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return bytes + '\0';
}

// A LineList's bytes up to its empty line, read back as lines joined by '|'.
inline std::string joined(const char *list)
{
    std::string text;
    const char *first = list ? list : "";
    for (const char *line = first; *line; line += strlen(line) + 1)
        text += (line == first ? "" : "|") + std::string(line);
    return text;
}

inline KeyBinding *make_binding(const char *label, KeyCode key = 0x11E, FlagWord flags = 0,
                                const char *matchlist = "", const std::string &commands = "",
                                const std::string &help = "")
{
    KeyBinding *b = new_binding();
    std::string c = line_list(commands), h = line_list(help);
    copy_text(&b->label, SHAPE_STRING, label);
    copy_text(&b->matchlist, SHAPE_STRING, matchlist);
    copy_text_far(&b->command_set, SHAPE_LINE_LIST, c.c_str());
    copy_text_far(&b->help_text, SHAPE_LINE_LIST, h.c_str());
    b->keystroke = key;
    b->flags = flags;
    return b;
}

// Replaces the configuration's bindings with entries labelled as given.
inline void set_bindings(const std::vector<const char *> &labels)
{
    while (KeyBinding *b = config.bindings) {
        config.bindings = b->next;
        free_binding(b);
    }
    config.binding_count = 0;
    KeyBinding **tail = &config.bindings;
    for (const char *label : labels) {
        append_binding(&tail, make_binding(label, 0x11E, 0, "", std::string(label) + " cmd"));
        config.binding_count++;
    }
}

// The labels in list order joined by ','; the count must agree with the
// list, and no entry may miss a part.
inline std::string list_labels(void)
{
    std::string text;
    int n = 0;
    for (KeyBinding *b = config.bindings; b; b = b->next, n++) {
        EXPECT_TRUE(b->label && b->matchlist) << "entry " << n << " misses a text";
        text += (n ? "," : "") + std::string(b->label ? b->label : "?");
    }
    EXPECT_EQ(n, config.binding_count);
    return text;
}

inline void drop_cut_binding(void)
{
    if (cut_binding)
        free_binding(cut_binding);
    cut_binding = nullptr;
}

// Error reports as (kind, text), caught by the reporter's hook.
inline std::vector<std::pair<int, std::string>> reports;
inline void record_report(int kind, const char *text) { reports.emplace_back(kind, text); }
inline void catch_reports(void)
{
    reports.clear();
    report_error_hook = record_report;
}
inline std::string report_texts(void)
{
    std::string all;
    for (auto &r : reports)
        all += (all.empty() ? "" : ";") + r.second;
    return all;
}

} // namespace fixture
