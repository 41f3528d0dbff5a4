// The main window's commands by number: the menu items, the keys without a
// menu item and the commands other windows post (MainWindowCommand). The
// numbers are what the window's messages and the recent-file entries carry.
// The table lies below the shell, beside the recent-file list
// (ShellHelpers.h), so that the list and the script player read the
// numbers without reaching up to the main window.
#pragma once

// Every command is one line of MENU_COMMAND_LIST: its name and number. The
// list makes both the enum and MENU_COMMANDS, so the main window's table
// can be checked at build time to hold a row for each command.
#define MENU_COMMAND_LIST(X)                                                                 \
  X(CMD_NEW, 30001)                                                                          \
  X(CMD_OPEN, 30002)                                                                         \
  X(CMD_EXIT, 30003)                                                                         \
  X(CMD_SAVE, 30004)                                                                         \
  X(CMD_SAVE_AS, 30005)                                                                      \
  X(CMD_DEVICE, 30007)                                                                       \
  X(CMD_LANGUAGE, 30008)                                                                     \
  X(CMD_PAUSE, 30009)                                                                        \
  X(CMD_TURBO, 30010)                                                                        \
  X(CMD_INFO, 30011)                                                                         \
  X(CMD_RECENT_PLACEHOLDER, 30012) /* the greyed entry while there are no recent projects */ \
  X(CMD_RECENT_1, 30013)           /* the recent projects, most recent first */              \
  X(CMD_RECENT_2, 30014)                                                                     \
  X(CMD_RECENT_3, 30015)                                                                     \
  X(CMD_RECENT_4, 30016)                                                                     \
  X(CMD_AUTO_LOAD, 30018)                                                                    \
  X(CMD_VIEW_IO, 30020)                                                                      \
  X(CMD_VIEW_COMM, 30021)                                                                    \
  X(CMD_TOPMOST, 30029)                                                                      \
  X(CMD_HELP, 30030)                                                                         \
  X(CMD_LCD_COPY_SCALED_FRAMED, 30035) /* the LCD to the clipboard: Ctrl+G */                \
  X(CMD_LCD_COPY, 30036)               /* Ctrl+Shift+G */                                    \
  X(CMD_LCD_COPY_SCALED, 30038)        /* Ctrl+Shift+Alt+G */                                \
  X(CMD_ZOOM, 30037)                                                                         \
  X(CMD_INFO_PROGRAM, 30040)                                                                 \
  X(CMD_TREND_SETTINGS, 30046)                                                               \
  X(CMD_TREND_SLOW, 30048) /* the trend windows: fast is trend 0, medium 1, slow 2 */        \
  X(CMD_TREND_MEDIUM, 30049)                                                                 \
  X(CMD_TREND_FAST, 30050)                                                                   \
  X(CMD_TREND_L1READ, 30051)                                                                 \
  X(CMD_L1READ_SELECT, 30052)

enum MenuCommand : int {
#define MENU_COMMAND_ENUM(name, number) name = number,
  MENU_COMMAND_LIST(MENU_COMMAND_ENUM)
#undef MENU_COMMAND_ENUM
};

inline constexpr MenuCommand MENU_COMMANDS[] = {
#define MENU_COMMAND_NAME(name, number) name,
    MENU_COMMAND_LIST(MENU_COMMAND_NAME)
#undef MENU_COMMAND_NAME
};
