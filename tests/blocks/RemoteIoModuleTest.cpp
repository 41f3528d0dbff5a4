// The remote-I/O module blocks VL_DI, VL_DO, VL_AI, VL_AO, VL_AI+ and VL_DMS.
#include <gtest/gtest.h>

#include <string>

#include "BlockFixture.h"

namespace {
struct ModuleRow {
  int type;
  const char* name;
  std::uint16_t size, M, cost, group;
};
constexpr ModuleRow Modules[] = {
    {15, "VL_DI", 65, 10, 2, 19},   {16, "VL_DO", 125, 22, 2, 19},    {17, "VL_AI", 208, 92, 10, 0},
    {18, "VL_AO", 135, 44, 13, 19}, {19, "VL_AI+", 407, 223, 10, 19}, {22, "VL_DMS", 223, 97, 10, 19},
};

using ModuleCatalogue = BlockFixture;
}  // namespace

TEST_F(ModuleCatalogue, RowsTemplatesAndDefaults) {
  std::int16_t b = 100;
  for (const ModuleRow& m : Modules) {
    SCOPED_TRACE(m.name);
    const BlockTypeRow& r = BlockTypeTable[m.type];
    ASSERT_NE(r.tmpl, nullptr);
    EXPECT_EQ(r.tmpl->size, m.size);
    EXPECT_EQ(TemplateSizeWords(*r.tmpl), m.size);
    EXPECT_EQ(r.tmpl->M, m.M);
    EXPECT_EQ(r.cost, m.cost);
    EXPECT_EQ(r.group, m.group);
    EXPECT_EQ(r.fixedKey, 0);
    EXPECT_EQ(r.allowed[0].lo, 100);
    EXPECT_EQ(r.allowed[0].hi, 450);
    std::string name(m.name);
    name.resize(16, ' ');
    EXPECT_EQ(std::string(r.tmpl->texts, 16), name);
    Place(m.type, b);
    for (std::uint8_t n = 1; n <= r.F; ++n)
      EXPECT_TRUE(CheckFloatLimits(GetFloatParam(b, n), r.descriptors->floatParams[n - 1], b)) << "F" << int(n);
    for (std::uint8_t n = 1; n <= r.K; ++n)
      EXPECT_TRUE(CheckIntLimits(GetIntConfig(b, n), r.descriptors->intConfig[n - 1], b)) << "K" << int(n);
    for (std::uint8_t n = 1; n <= r.C; ++n)
      EXPECT_TRUE(CheckFloatLimits(GetFloatConfig(b, n), r.descriptors->floatConfig[n - 1], b)) << "C" << int(n);
    Init(b);
    Calc(b, 3);
    ++b;
  }
}
