// BlockFixture for the CAN block types: a unit with the CAN interface, own
// node 5, the manager freshly initialised and no request in progress.
#pragma once

#include "BlockFixture.h"
#include "runtime/can/CanManager.h"

class CanBlockFixture : public BlockFixture {
 protected:
  void SetUp() override {
    BlockFixture::SetUp();
    NvImage[NV_BOARD_OPTIONS] = BOARD_CAN;
    NvImage[NV_CAN_NODE] = kOwnNode;
    CanManagerInit();
    CanPendingRequests = 0;
  }
  static constexpr std::uint8_t kOwnNode = 5;
  // State byte of a CAN block (the first private byte of every type).
  static std::uint8_t State(std::int16_t block) { return PrivateWordsOf(block)[0]; }
};
