// Hooks and rows through which the lower layers reach the higher ones: every
// hook the device declares is filled by the file that owns it, a hook calls
// through or answers empty, and the rows name the roles the linker lists.
#include <gtest/gtest.h>

#include "blocks/StatusBlock.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/device/PlantCoupling.h"
#include "runtime/display/DevicePages.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/Hook.h"
#include "runtime/io/VlSlotRecord.h"
#include "runtime/protocols/ServiceProtocol.h"

namespace {

// A registrar that nothing links in leaves its hook empty and the call does
// nothing, silently: each hook must hold its owner's function.
TEST(DeviceHooks, EveryHookHoldsItsOwnersFunction) {
  EXPECT_EQ(EngineeringIoClearHook.fn, &ClearEngineeringIo);
  EXPECT_EQ(StatusTextSetSelectorHook.fn, &StatusTextSetSelector);
  EXPECT_EQ(IdentificationPageHook.fn, &ShowIdentificationPage);
  EXPECT_EQ(VlSlotRecordHook.fn, &VlSlotRecordOf);
  EXPECT_EQ(VlCouplerRequestHook.fn, &VlCouplerRequestRecord);
  EXPECT_TRUE(PlantControllerLinkHook) << "the controllers register the plant link";
}

int Twice(int v) { return 2 * v; }
int Calls = 0;
void Count() { ++Calls; }

TEST(DeviceHooks, AHookCallsThroughOrAnswersEmpty) {
  Calls = 0;
  Hook<int (*)(int)> value;
  Hook<void (*)()> action;
  EXPECT_FALSE(value);
  EXPECT_EQ(value(21), 0);
  action();
  EXPECT_EQ(Calls, 0);

  const HookRegistrar fillValue(value, &Twice);
  const HookRegistrar fillAction(action, &Count);
  EXPECT_TRUE(value);
  EXPECT_EQ(value(21), 42);
  action();
  EXPECT_EQ(Calls, 1);
}

TEST(DeviceHooksDeathTest, ASecondRegistrationStops) {
  Hook<int (*)(int)> value;
  const HookRegistrar first(value, &Twice);
  EXPECT_DEATH({ const HookRegistrar again(value, &Twice); }, "registered twice");
}

TEST(DeviceHooksDeathTest, ATypeRowIsEnteredOnceAndOnlyInRange) {
  static constinit TypeRows<int, 4> rows;
  static const int row = 7;
  EXPECT_EQ(rows.Of(2), nullptr);
  rows.Enter(2, row, "test row");
  EXPECT_EQ(rows.Of(2), &row);
  EXPECT_EQ(rows.Of(-1), nullptr);
  EXPECT_EQ(rows.Of(4), nullptr);
  EXPECT_DEATH(rows.Enter(2, row, "test row"), "test row of type 2 registered twice");
  EXPECT_DEATH(rows.Enter(4, row, "test row"), "test row of type 4 registered twice or out of range");
}

// The linker keeps its program-generator list, controller list and L1WRIT
// flags by the roles the rows name; the plant couples the first controller.
TEST(DeviceHooks, RowsNameTheRolesTheLinkerLists) {
  struct Case {
    int type;
    TypeRole role;
  };
  constexpr Case kRoles[] = {
      {24, TYPE_ROLE_PROGRAM_GENERATOR},  // APROG
      {27, TYPE_ROLE_PROGRAM_GENERATOR},  // DPROG
      {90, TYPE_ROLE_CONTROLLER},         // CONTR
      {91, TYPE_ROLE_CONTROLLER},         // CONTR+
      {93, TYPE_ROLE_CONTROLLER},         // DUROV
      {101, TYPE_ROLE_L1WRIT},            // L1WRIT
  };
  for (int type = 0; type < BLOCK_TYPE_COUNT; ++type) {
    TypeRole expected = TYPE_ROLE_NONE;
    for (const Case& c : kRoles)
      if (c.type == type) expected = c.role;
    EXPECT_EQ(TypeRow(type)->role, expected) << "type " << type;
    EXPECT_EQ(TypeHasRole(type, TYPE_ROLE_CONTROLLER), expected == TYPE_ROLE_CONTROLLER) << "type " << type;
  }
  EXPECT_FALSE(TypeHasRole(-1, TYPE_ROLE_NONE));
  EXPECT_FALSE(TypeHasRole(BLOCK_TYPE_COUNT, TYPE_ROLE_NONE));
}

}  // namespace
