// The system block's codes: every access code of block 0, named once, and the
// table SystemParaFn reads them from.
//
// A code is written with its number and read with its negative (0 is a
// read). One table row serves a code or a run of codes that share their
// operation; the operation gets the code itself (positive) and finds its
// place in the run from the run's first name. Adding a code is adding a name
// here and a row in SystemBlock.cpp (the build refuses a name that no row
// serves).
//
//   code        name                         read                            write
//   0           SYS_DEVICE_STATUS            status byte                     -
//   1           SYS_ENGINEERING_STATUS       loaded, linked, locks 1..4      -
//   9           SYS_FIELDBUS_STATUS          fieldbus status byte            -
//   500         SYS_RUN_COMMAND              1 stopped                       0 start, 1 stop, 2 reload
//   501         SYS_FURTHER_SWITCH           image byte 33 bit 5             0 / 1
//   502         SYS_START_REQUEST            EngineeringFlags bit 3          0 clears it
//   503         SYS_CLEAR_ENGINEERING        1 nothing loaded                1 clears the engineering
//   504         SYS_LINK_ENGINEERING         1 linked                        1 links
//   505         SYS_INPUT_SIMULATION         image byte 34                   0..127
//   506         SYS_START_STATUS             DeviceStartFlags bit 1          1 sets it
//   507         SYS_INTERFACE_WRITE_LOCK     1 while locked                  0 / 1 (byte 33 bit 4)
//   509         SYS_HARDWARE_CODE            2301, 2321 or 2399              -
//   510         SYS_OPTION_NUMBER            by interface and option C card  -
//   511, 515    SYS_SPARE_511, SYS_SPARE_515 0                               -
//   512, 513    SYS_IDENTIFICATION_NUMBER,   digits of the identification    -
//               SYS_IDENTIFICATION_INDEX
//   514         SYS_SOFTWARE_VERSION         digits of the software version  -
//   516         SYS_OPTION_CODE              the four option characters      -
//   527, 528    SYS_PROFIBUS_ADDRESS, _LOCK  PROFIBUS option only            PROFIBUS option only
//   529, 530    SYS_INTERBUS_ADDRESS,        INTERBUS option only            INTERBUS option only
//               SYS_INTERBUS_ADDRESS_CHANGED
//   536..538    SYS_ACCESS_LEVEL, SYS_PERMITTED_FAILS, SYS_PASSWORD_LOCK (the access levels' para)
//   545         SYS_BLOCK_DATA_FILL          BlockDataPool fill index        -
//   546         SYS_SAVED_IMAGE_LENGTH       SavedImageLength                -
//   554..557    SYS_OPTION_C_CARD_TYPE       card type of slot 0..3          -
//   562         SYS_OPTION_C_STATE           option C card state word        -
//   1250..1254  SYS_CLOCK_YEAR .. _MINUTE    the clock (year mod 100)        the clock set values
//   1255..1257  SYS_LOCK_SWITCH_1 .. _3      lock switch 1..3                0 / 1
//   3000..3008  SYS_SETTING_1 .. _9          the settings 1..9               checked against their rows
//   4000        SYS_ALL_CLOCK                multi-value: clock and locks    the same
//   4010        SYS_ALL_SETTINGS             multi-value: the nine settings  the same
//   4080, 4081  SYS_SET_PASSWORD, SYS_ENTER_PASSWORD (writes; the access levels' para)
//
// Access groups: which access level protects a code on block 0 while the
// password is locked (the interface code the code table gives it decides).
// Modbus: the system register (local number 0..79) of the row's first code;
// the run's further codes follow it one by one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/engine/BlockContract.h"

// Every name is one line of SYSTEM_CODE_LIST; the list makes both the enum
// and SYSTEM_CODES, so the build can check that each name has its row.
#define SYSTEM_CODE_LIST(X)                        \
  X(SYS_DEVICE_STATUS, 0)                          \
  X(SYS_ENGINEERING_STATUS, 1)                     \
  X(SYS_FIELDBUS_STATUS, 9)                        \
  X(SYS_RUN_COMMAND, 500)                          \
  X(SYS_FURTHER_SWITCH, 501)                       \
  X(SYS_START_REQUEST, 502)                        \
  X(SYS_CLEAR_ENGINEERING, 503)                    \
  X(SYS_LINK_ENGINEERING, 504)                     \
  X(SYS_INPUT_SIMULATION, 505)                     \
  X(SYS_START_STATUS, 506)                         \
  X(SYS_INTERFACE_WRITE_LOCK, 507)                 \
  X(SYS_HARDWARE_CODE, 509)                        \
  X(SYS_OPTION_NUMBER, 510)                        \
  X(SYS_SPARE_511, 511)                            \
  X(SYS_IDENTIFICATION_NUMBER, 512)                \
  X(SYS_IDENTIFICATION_INDEX, 513)                 \
  X(SYS_SOFTWARE_VERSION, 514)                     \
  X(SYS_SPARE_515, 515)                            \
  X(SYS_OPTION_CODE, 516)                          \
  X(SYS_PROFIBUS_ADDRESS, 527)                     \
  X(SYS_PROFIBUS_ADDRESS_LOCK, 528)                \
  X(SYS_INTERBUS_ADDRESS, 529)                     \
  X(SYS_INTERBUS_ADDRESS_CHANGED, 530)             \
  X(SYS_ACCESS_LEVEL, 536)                         \
  X(SYS_PERMITTED_FAILS, 537)                      \
  X(SYS_PASSWORD_LOCK, 538)                        \
  X(SYS_BLOCK_DATA_FILL, 545)                      \
  X(SYS_SAVED_IMAGE_LENGTH, 546)                   \
  X(SYS_OPTION_C_CARD_TYPE, 554) /* + slot 0..3 */ \
  X(SYS_OPTION_C_CARD_TYPE_3, 557)                 \
  X(SYS_OPTION_C_STATE, 562)                       \
  X(SYS_CLOCK_YEAR, 1250)                          \
  X(SYS_CLOCK_MONTH, 1251)                         \
  X(SYS_CLOCK_MINUTE, 1254)                        \
  X(SYS_LOCK_SWITCH_1, 1255)                       \
  X(SYS_LOCK_SWITCH_3, 1257)                       \
  X(SYS_SETTING_1, 3000)                           \
  X(SYS_SETTING_9, 3008)                           \
  X(SYS_ALL_CLOCK, 4000)                           \
  X(SYS_ALL_SETTINGS, 4010)                        \
  X(SYS_SET_PASSWORD, 4080)                        \
  X(SYS_ENTER_PASSWORD, 4081)

enum SystemCode : std::int16_t {
#define SYSTEM_CODE_ENUM(name, code) name = code,
  SYSTEM_CODE_LIST(SYSTEM_CODE_ENUM)
#undef SYSTEM_CODE_ENUM
};

inline constexpr SystemCode SYSTEM_CODES[] = {
#define SYSTEM_CODE_NAME(name, code) name,
    SYSTEM_CODE_LIST(SYSTEM_CODE_NAME)
#undef SYSTEM_CODE_NAME
};

// What a read answers.
enum SystemValueKind : std::uint8_t {
  SYSTEM_BYTE,   // one status byte, *out 1
  SYSTEM_WORD,   // one i16, *out 2
  SYSTEM_MULTI,  // the multi-value form; the operation fills the data area
  SYSTEM_OWN,    // another operation answers (the access levels' para)
  SYSTEM_WRITE_ONLY,
};

// The option a code needs: without it a read is PARAM_NOT_ADDRESSABLE and a
// write PARAM_REFUSED, before anything else is looked at.
enum SystemOption : std::uint8_t {
  SYSTEM_ANY_OPTION,
  SYSTEM_PROFIBUS_ONLY,
  SYSTEM_INTERBUS_ONLY,
};

// Which access level protects the code on block 0 while the password is locked.
enum SystemAccessGroup : std::uint8_t {
  ACCESS_OPEN,          // never refused
  ACCESS_LEVEL1,        // reads and writes refused from level 1
  ACCESS_LEVEL2,        // reads and writes refused from level 2
  ACCESS_WRITE_LEVEL3,  // reads open; writes refused at level 3
};

constexpr std::int16_t NO_MODBUS_REGISTER = -1;

// A plain read: the value of code `code` (SYSTEM_BYTE, SYSTEM_WORD).
using SystemValueFn = std::int32_t (*)(int code);
// A read that answers itself (SYSTEM_MULTI, SYSTEM_OWN).
using SystemReadFn = ParamResult (*)(ParamRequest* request, int code, std::uint16_t* out);
// A write of `value` (the i16 at the start of the data area) to code `code`.
using SystemWriteFn = ParamResult (*)(ParamRequest* request, int code, std::int16_t value, std::uint16_t* out);

struct SystemCodeRow {
  std::int16_t first;  // write code; the read is its negative
  std::int16_t last;   // the run's last code
  SystemValueKind kind;
  SystemOption option;
  SystemValueFn value;  // SYSTEM_BYTE, SYSTEM_WORD
  SystemReadFn read;    // SYSTEM_MULTI, SYSTEM_OWN
  SystemWriteFn write;  // nullptr: read only
  SystemAccessGroup access;
  std::int16_t modbus;  // register of `first`, or NO_MODBUS_REGISTER
};

// The row that holds |code|, nullptr for none.
const SystemCodeRow* FindSystemCode(std::int32_t code);
// The whole table, in code order.
extern const SystemCodeRow SYSTEM_CODE_TABLE[];
extern const std::size_t SYSTEM_CODE_TABLE_ROWS;
