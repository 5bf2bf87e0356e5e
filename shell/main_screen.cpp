// The main screen and the main menu loop: load, configure, save and leave,
// asking first when changes would be lost.
#include "shell/main_screen.h"

#include <cstring>

#include "config/config.h"
#include "config/config_file.h"
#include "config/topics.h"
#include "shell/clock.h"
#include "shell/keyboard.h"
#include "shell/status.h"
#include "shell/video.h"
#include "toolkit/alerts.h"
#include "toolkit/error_report.h"
#include "toolkit/message_box.h"
#include "toolkit/selector.h"
#include "toolkit/text_editor.h"
#include "toolkit/window.h"

Window *main_window = nullptr; // the full-screen frame, opened once

enum MainEntry { MAIN_LOAD, MAIN_CONFIGURE, MAIN_SAVE, MAIN_EXIT };

static const char *const main_entries[] = {
    "Load configuration file",
    "Configure",
    "Save configuration file",
    "eXit",
};

// Working state of the menu loop.
static struct {
    int running;               // 0 once the user has chosen to leave
    Window *menu;              // the main menu's window
    int16_t selected;          // the bar reopens on the last choice
    Window *prompt;            // the file-name prompt's window
    int16_t row_out;           // the prompts open at row_out + 2
    char name[FILE_NAME_SIZE]; // the typed file name
} menu_state;

// The frame and the status window are pictures only: a window that finds no
// memory is left out (the status window then stays null and is not drawn).
static void draw_main_screen(void)
{
    if (open_window(main_window, 0, 0, (int16_t)screen_rows, (int16_t)screen_cols, 0) == 0) {
        set_region(main_window, 1, 1, (int16_t)(screen_rows - 1), (int16_t)(screen_cols - 1));
        fill_region(main_window, 0x07, 0x1F);
        draw_frame(main_window, STYLE_SINGLE, 0x1F);
        set_cursor(main_window, 0, 28);
        put_string(main_window, " Morvane Configuration ");
        set_cursor(main_window, (int16_t)(screen_rows - 1), 55);
        put_string(main_window, " F1 for HELP ");
    }
    if (open_window(status_window, 2, 58, 5, 18, 0) == 0) {
        fill_region(status_window, ' ', active_colors[COLOR_HELP_TEXT]);
        draw_frame(status_window, STYLE_DOUBLE, active_colors[COLOR_HELP_BOX]);
        status_refresh(STATUS_DATE | STATUS_FILE | STATUS_TIME);
    }
}

// A name that stands in the prompt when the program is made to end is not
// acted on: no load replaces the work, no save goes to a half-typed name;
// the work goes to the emergency copy instead.
static int16_t file_prompt(uint16_t help_topic)
{
    int16_t accepted =
        edit_text(ED_KEEP_WINDOW | ED_LIFT, menu_state.prompt, (int16_t)(menu_state.row_out + 2),
                  10, 1, FILE_NAME_SIZE, 30, "Config Filename", menu_state.name, help_topic);
    return accepted && !key_wait_ending();
}

static void load_action(void)
{
    menu_state.name[0] = 0;
    while (file_prompt(2) && !load_config(menu_state.name)) {
    }
    close_window(menu_state.prompt);
}

// A save that does not happen keeps the program running, which matters when
// the save was asked for by the exit question.
static void save_action(void)
{
    memcpy(menu_state.name, current_file_name, FILE_NAME_SIZE);
    if (file_prompt(4) && save_config(menu_state.name))
        changes_made = 0;
    else
        menu_state.running = 1;
    close_window(menu_state.prompt);
}

// A forced end leaves without the question: the changes go to the
// emergency copy that the main flow writes next.
static void leave(void)
{
    if (!changes_made || key_wait_ending()) {
        menu_state.running = 0;
    } else {
        static const char *const lines[] = {"Changes made and not saved", nullptr};
        static const char *const choices[] = {"Save changes and exit", "Ignore changes and exit",
                                              "Cancel exit", nullptr};
        // Only "Ignore changes and exit" lets the changes go. Esc or Ctrl+C
        // on the question is taken as "Cancel exit": Esc is how the user backs
        // out of every window, and two of them must not throw the work away.
        // A question that could not be shown is no answer either: the
        // program stays, with its changes, and the user hears of it.
        int answer = show_message_box(lines, choices, 1);
        if (answer == MESSAGE_BOX_NOT_SHOWN) {
            sound_alert(1);
        } else if (answer == 0) {
            menu_state.running = 0;
            save_action();
        } else if (answer == 1) {
            menu_state.running = 0;
        }
    }
    status_refresh(STATUS_DATE | 0x10);
}

static void act_on(int16_t entry)
{
    switch (entry) {
    case MAIN_LOAD: load_action(); break;
    case MAIN_CONFIGURE: edit_topics(); break;
    case MAIN_SAVE: save_action(); break;
    default: leave(); return;
    }
    status_refresh(STATUS_DATE | 0x10);
}

void run_main_screen(void)
{
    last_time = clock_now_seconds();
    draw_main_screen();
    menu_state.running = 1;
    menu_state.selected = 0;
    // A stray click never ends the program: only Esc, Ctrl+C and eXit leave.
    while (menu_state.running && !key_wait_ending()) {
        if (select_entry(SEL_DIGITS | SEL_HOT_LETTER | SEL_RIGHT_CHOOSES | SEL_CLICKS_STAY, 3, 5, 4,
                         main_entries, menu_state.menu, menu_state.selected, menu_state.row_out, 1))
            act_on(menu_state.selected);
        else if (menu_state.menu)
            leave();
        else
            report_memory_shortage(); // no window for the menu: told, then tried again
    }
    close_window(menu_state.menu);
    status_refresh(STATUS_DATE | 0x10);
    restore_screen();
}
