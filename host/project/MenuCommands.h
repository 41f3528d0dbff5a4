// The main window's commands by number: the menu items, the keys without a
// menu item and the commands other windows post (MainWindowCommand). The
// numbers are what the window's messages and the recent-file entries carry.
// The table lies below the shell, beside the recent-file list
// (ShellHelpers.h), so that the list and the script player read the
// numbers without reaching up to the main window.
#pragma once

enum MenuCommand : int {
  CMD_NEW = 30001,
  CMD_OPEN = 30002,
  CMD_EXIT = 30003,
  CMD_SAVE = 30004,
  CMD_SAVE_AS = 30005,
  CMD_DEVICE = 30007,
  CMD_LANGUAGE = 30008,
  CMD_PAUSE = 30009,
  CMD_TURBO = 30010,
  CMD_INFO = 30011,
  CMD_RECENT_PLACEHOLDER = 30012,  // the greyed entry while there are no recent projects
  CMD_RECENT_1 = 30013,            // the recent projects, most recent first
  CMD_RECENT_2 = 30014,
  CMD_RECENT_3 = 30015,
  CMD_RECENT_4 = 30016,
  CMD_AUTO_LOAD = 30018,
  CMD_VIEW_IO = 30020,
  CMD_VIEW_COMM = 30021,
  CMD_TOPMOST = 30029,
  CMD_HELP = 30030,
  CMD_LCD_COPY_SCALED_FRAMED = 30035,  // the LCD to the clipboard: Ctrl+G
  CMD_LCD_COPY = 30036,                // Ctrl+Shift+G
  CMD_LCD_COPY_SCALED = 30038,         // Ctrl+Shift+Alt+G
  CMD_ZOOM = 30037,
  CMD_INFO_PROGRAM = 30040,
  CMD_TREND_SETTINGS = 30046,
  CMD_TREND_SLOW = 30048,  // the trend windows: fast is trend 0, medium 1, slow 2
  CMD_TREND_MEDIUM = 30049,
  CMD_TREND_FAST = 30050,
  CMD_TREND_L1READ = 30051,
  CMD_L1READ_SELECT = 30052,
};
