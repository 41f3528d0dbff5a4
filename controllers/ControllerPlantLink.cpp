// The plant coupling's view of the coupled controller (ControllerLink.h):
// which parameter, configuration and output of a CONTR, CONTR+ or DUROV block
// holds each value the coupling reads every cycle.
#include "controllers/ControllerBlock.h"
#include "interfaces/LeBytes.h"
#include "runtime/device/PlantCoupling.h"
#include "runtime/engine/BlockTypes.h"
#include "controllers/ControllerLink.h"

namespace {
// DUROV keeps its second range in float parameters 15 and 16.
constexpr std::int16_t DUROV_FP_RANGE2_START = 15;
constexpr std::int16_t DUROV_FP_RANGE2_END = 16;

const unsigned char* PoolBytes() { return reinterpret_cast<const unsigned char*>(BlockDataPool); }

// Pool byte offset of an element the accessor found.
bool OffsetOf(bool found, unsigned char* p, std::uint32_t* off) {
  if (!found || p == nullptr) return false;
  const unsigned char* base = PoolBytes();
  if (p < base || p >= base + sizeof(BlockDataPool)) return false;
  *off = static_cast<std::uint32_t>(p - base);
  return true;
}

// p is taken by reference: it is read only after the accessor in the same
// call has set it.
void Link(PlantControllerLinkRecord* link, int field, bool found, unsigned char* const& p) {
  link->present[field] = OffsetOf(found, p, &link->offset[field]) ? 1 : 0;
}

// The kind byte DUROV keeps for the coupling, from its controller kind.
std::uint8_t DurovKind(std::int16_t configured) {
  switch (configured) {
    case 0: return 2;
    case 1: return 9;
    case 5: return 10;
    case 8: return 11;
    default: return static_cast<std::uint8_t>(configured + 1);
  }
}
}  // namespace

void LinkPlantController(std::int16_t b, PlantControllerLinkRecord* link) {
  const bool durov = BlockTypeOf(b) == DUROV_TYPE;
  unsigned char* p = nullptr;
  Link(link, LINK_RANGE_START, GetFloatConfigPtr(b, FC_XN0, &p), p);
  Link(link, LINK_RANGE_END, GetFloatConfigPtr(b, FC_XN100, &p), p);
  Link(link, LINK_TRAVEL_TIME, GetFloatParamPtr(b, FP_TM, &p), p);
  Link(link, LINK_RANGE2_START, GetFloatParamPtr(b, durov ? DUROV_FP_RANGE2_START : std::int16_t{FP_YMIN}, &p), p);
  Link(link, LINK_RANGE2_END, GetFloatParamPtr(b, durov ? DUROV_FP_RANGE2_END : std::int16_t{FP_YMAX}, &p), p);
  Link(link, LINK_OUTPUT2, GetAnalogOutputPtr(b, COUT_X, &p), p);
  Link(link, LINK_OUTPUT1, GetAnalogOutputPtr(b, COUT_WEFF, &p), p);
  Link(link, LINK_OUTPUT3, GetAnalogOutputPtr(b, COUT_Y, &p), p);
  std::uint32_t status[5];
  if (ControllerStatusByteOffsets(b, status)) {
    for (int i = 0; i < 5; ++i) {
      link->offset[LINK_STATUS1 + i] = status[i];
      link->present[LINK_STATUS1 + i] = status[i] < sizeof(BlockDataPool) ? 1 : 0;
    }
  }
  Link(link, LINK_DIRECTION, GetIntConfigPtr(b, KC_CMODE, &p), p);
  if (durov) {
    std::uint32_t kindOffset = 0;
    unsigned char* kp = nullptr;
    if (ControllerKindByteOffset(b, &kindOffset) && kindOffset < sizeof(BlockDataPool) &&
        GetIntConfigPtr(b, KC_CFUNC, &kp)) {
      le::StoreU8(BlockDataPool, kindOffset, DurovKind(le::LoadI16(kp, 0)));
      link->offset[LINK_KIND] = kindOffset;
      link->present[LINK_KIND] = 1;
    }
  } else {
    Link(link, LINK_KIND, GetIntConfigPtr(b, KC_CFUNC, &p), p);
  }
}

namespace {
const HookRegistrar PlantLinkRegistrar(PlantControllerLinkHook, &LinkPlantController);
}  // namespace
