// What the override, quick-line and default-command editors store survives
// a save and a load; with no edit the save is still the default file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/config_file.h"
#include "editor_sessions.h"
#include "scratch_files.h"

namespace fs = std::filesystem;

namespace {

// The settings these editors change, as one comparable text.
std::string edited_settings(void)
{
    // Copies the whole quick-line buffer, zero bytes included, so stray bytes after a line's
    // terminator also count in the comparison.
    std::string text((const char *)quick_lines, sizeof quick_lines);
    text += config.default_command;
    text += std::to_string(config.default_command_flags) + ";";
    // The overrides go in list order, so a load that reorders them shows as a difference.
    for (const CommandOverride *e = config.overrides; e; e = e->next)
        text += std::string(e->program_name) + "=" + std::to_string(e->flags) + ";";
    // The stored count is added too, so a count that disagrees with the list length is caught.
    return text + std::to_string(config.override_count);
}

class EditorsSave : public ::testing::Test {
protected:
    fs::path home, directory;
    void SetUp() override { ASSERT_TRUE(enter_scratch_directory("editors", &home, &directory)); }
    void TearDown() override { leave_scratch_directory(home, directory); }
};

TEST_F(EditorsSave, EditsComeBackFromTheFile)
{
    struct Case {
        const char *what, *keys;
    };
    const Case cases[] = {
        {"no edit", "<Esc>"},
        {"override inserted", "o<Enter>ipedit.com<Enter>fw2<Esc><Esc><Esc><Esc>"},
        {"override name normalising the word", "o<End><Up><Up><Enter>ep<Enter><Esc><Esc><Esc>"},
        {"override cut", "o<Enter>c<Esc><Esc>"},
        {"quick line added", "qA<Down>cd \\<F10><Esc>"},
        {"default command flags", "dfo2<Esc><Esc><Esc>"},
        {"default command line", "dcnew<Enter><Esc><Esc>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        editor_session::start();
        // Zeroes the quick lines before each case, because the comparison covers the whole buffer.
        memset(quick_lines, 0, sizeof quick_lines);
        editor_session::run_topics(c.keys);
        const std::string edited = edited_settings();
        ASSERT_EQ(save_config("EDITED"), 1);
        const std::string file = slurp("EDITED.CFG");
        // Only the unedited case pins the file size; every edited case checks instead that the
        // edit was counted as a change.
        if (std::string(c.what) == "no edit")
            EXPECT_EQ(file.size(), 6117u);
        else
            EXPECT_EQ(changes_made, 1) << "the edit counts as a change";

        // Defaults and zeroed quick lines first, so whatever matches after the load came from the
        // file.
        set_defaults();
        memset(quick_lines, 0, sizeof quick_lines);
        ASSERT_EQ(load_config("EDITED"), 1);
        EXPECT_EQ(edited_settings(), edited);
        // A second save of the loaded settings must be byte for byte the first file.
        ASSERT_EQ(save_config("AGAIN"), 1);
        EXPECT_EQ(slurp("AGAIN.CFG"), file);
    }
}

} // namespace
