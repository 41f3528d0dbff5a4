// Type numbers of the controller blocks, which the device reaches by number:
// the linker's controller list, the plant coupling and the controller blocks.
#pragma once

constexpr int CONTR_TYPE = 90;
constexpr int CONTR_PLUS_TYPE = 91;
constexpr int DUROV_TYPE = 93;
