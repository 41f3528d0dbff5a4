// Row 0 of the block catalogue: the system block (block 0, type 0); the
// table of its rows is in SystemBlock.h.
#include "runtime/device/SystemBlock.h"

#include "runtime/engine/BlockContract.h"

namespace {
// Rows are found by position: parameter n uses entry n - 1, so the order must stay year, month,
// day, hour, minute. Only the day needs a function for its upper limit, since the last valid day
// depends on the month.
constexpr IntParamRow ClockRows[5] = {
    {1970, 2069, nullptr, nullptr, nullptr, nullptr}, {1, 12, nullptr, nullptr, nullptr, nullptr},
    {1, 31, nullptr, DaysInMonth, nullptr, nullptr},  {0, 23, nullptr, nullptr, nullptr, nullptr},
    {0, 59, nullptr, nullptr, nullptr, nullptr},
};
// One entry for each setting, again by position, so the count must equal K in the registration. In
// the enumeration row the step-down function comes before the step-up function.
constexpr IntParamRow SettingRows[9] = {
    {ENUM_LIMITS, 0, nullptr, nullptr, ProtocolPrev, ProtocolNext},
    {0, 4, BaudMinLimit, BaudMaxLimit, nullptr, nullptr},
    {0, 99, AddressMinLimit, AddressMaxLimit, nullptr, nullptr},
    {0, 1, nullptr, nullptr, nullptr, nullptr},
    {0, 2, nullptr, nullptr, nullptr, nullptr},
    {1, 24, Setting6MinLimit, Setting6MaxLimit, nullptr, nullptr},
    {0, 8, Setting7MinLimit, Setting7MaxLimit, nullptr, nullptr},
    {0, 1, nullptr, nullptr, nullptr, nullptr},
    {0, 60, nullptr, nullptr, nullptr, nullptr},
};
}  // namespace

// The two null tables are the float parameters and float configuration, matching F = 0 and C = 0
// below. The extern declaration in the header gives this const object external linkage.
const ParamDescriptor SystemBlockDescriptors{ClockRows, nullptr, SettingRows, nullptr};

namespace {
// Constructing this object enters the row under type 0. P and K must equal the lengths of
// ClockRows and SettingRows, because list builders index those tables up to these counts. They
// also set the copy distance: the clock at words 10..14 has its set values P = 5 words later, at
// 15..19.
const BlockTypeRegistrar SystemBlockRegistrar(0, BlockTypeRow{.calc = SystemBlockCalc,
                                                              .init = SystemBlockInit,
                                                              .para = SystemBlockPara,
                                                              .tmpl = nullptr,
                                                              .descriptors = &SystemBlockDescriptors,
                                                              .I = 0,
                                                              .J = 0,
                                                              .A = 0,
                                                              .D = 0,
                                                              .F = 0,
                                                              .P = 5,
                                                              .C = 0,
                                                              .K = 9,
                                                              .T = 0,
                                                              .allowed = nullptr,
                                                              .fixedKey = 0,
                                                              .cost = 0,
                                                              .group = 0,
                                                              .role = TYPE_ROLE_NONE});
}  // namespace
