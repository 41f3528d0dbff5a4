// Descriptor rows and template data shared by the controller blocks.
#pragma once

#include <cstdint>

#include "controllers/ControllerBlock.h"
#include "runtime/engine/BlockTypes.h"

// Persistent words: ControllerRetained with wRetained (bytes 10..13) 100.0.
inline constexpr std::uint16_t ControllerRetainedTemplate[21] = {0, 0, 0, 0, 0, 0x0000, 0x42C8, 0, 0, 0, 0,
                                                                 0, 0, 0, 0, 0, 0,      0,      0, 0, 0};

// Word position of integer configuration xdp (XDp) in an instance.
constexpr std::uint32_t ControllerXdpWord(std::uint32_t A, std::uint32_t D, std::uint32_t I, std::uint32_t J,
                                          std::uint32_t F, std::uint32_t P, std::uint32_t C, std::uint32_t xdp) {
  // Adds up the bytes in front of the wanted word and halves them: 22 fixed bytes, 4 for each of
  // A, I, J and P, 2 for each D, 8 for each F and C. xdp = 0 gives the first word behind these
  // areas. With A = I = J = P = 1, D = 2, F = 22, C = 3 and xdp = 10 the sum is 22 + 12 + 4 + 176
  // + 4 + 24 + 20 = 262 bytes, so word 131. Each term is even, so the division loses nothing. A
  // change to the instance layout must be followed here, or the display kind of the float rows
  // points at the wrong word.
  return (22 + 4 * (A + I + J) + 2 * D + 8 * F + 4 * P + 8 * C + 2 * xdp) / 2;
}

// Float parameters 1..22; display kind xdp = the word position of XDp.
#define CONTROLLER_SHARED_FLOAT_ROWS(xdp)                                                                           \
  FloatParamRow{-29999.0f, 999999.0f, nullptr, &ContrStagedW100, xdp},                                              \
      FloatParamRow{-29999.0f, 999999.0f, &ContrStagedW0, nullptr, xdp},                                            \
      FloatParamRow{-29999.0f, 999999.0f, &ContrStagedW0, &ContrStagedW100, xdp},                                   \
      FloatParamRow{-32000.0f, 999999.0f, &ContrGradientMin, nullptr, 3},                                           \
      FloatParamRow{-32000.0f, 999999.0f, &ContrGradientMin, nullptr, 3},                                           \
      FloatParamRow{-32000.0f, 999999.0f, &ContrGradientMin, nullptr, 3},                                           \
      FloatParamRow{-29999.0f, 999999.0f, nullptr, nullptr, 1}, FloatParamRow{-9.99f, 99.99f, nullptr, nullptr, 2}, \
      FloatParamRow{0.2f, 999999.0f, nullptr, nullptr, 1}, FloatParamRow{0.1f, 2.0f, nullptr, nullptr, 1},          \
      FloatParamRow{5.0f, 999999.0f, nullptr, nullptr, 0}, FloatParamRow{0.1f, 999999.0f, nullptr, nullptr, 2},     \
      FloatParamRow{-32000.0f, 999999.0f, &ContrLwMin, nullptr, 2},                                                 \
      FloatParamRow{0.1f, 999999.0f, nullptr, nullptr, 2}, FloatParamRow{0.0f, 1000.0f, nullptr, nullptr, 1},       \
      FloatParamRow{0.0f, 1000.0f, nullptr, nullptr, 1}, FloatParamRow{-105.0f, 105.0f, nullptr, nullptr, 1},       \
      FloatParamRow{-105.0f, 105.0f, &ContrYminMin, &ContrYminMax, 0},                                              \
      FloatParamRow{-105.0f, 105.0f, &ContrYmaxMin, &ContrYmaxMax, 0},                                              \
      FloatParamRow{-105.0f, 105.0f, nullptr, nullptr, 1}, FloatParamRow{-105.0f, 105.0f, nullptr, nullptr, 1},     \
      FloatParamRow {                                                                                               \
    5.0f, 100.0f, nullptr, nullptr, 0                                                                               \
  }

// One parameter set: Xp1, Xp2, Tn, Tv, Tp1, Tp2.
#define CONTROLLER_SET_ROWS                                                                                     \
  FloatParamRow{0.1f, 999.9f, nullptr, nullptr, 1}, FloatParamRow{0.1f, 999.9f, nullptr, nullptr, 1},           \
      FloatParamRow{0.0f, 999999.0f, nullptr, nullptr, 1}, FloatParamRow{0.0f, 999999.0f, nullptr, nullptr, 1}, \
      FloatParamRow{0.4f, 999.9f, nullptr, nullptr, 1}, FloatParamRow {                                         \
    0.4f, 999.9f, nullptr, nullptr, 1                                                                           \
  }

// Rows for float configurations 1 to 3, in that order, because the checks index them by number -
// 1. The first two limit each other through the staged partner, so their order matters for single
// writes: to move a range from 0..100 to 200..300, the upper end has to be written first. A write
// of the whole configuration stages both before checking and has no such order. The last row has
// fixed limits. The macro expands to a bare list without a trailing comma, to be placed inside an
// initialiser.
#define CONTROLLER_CONFIG_FLOAT_ROWS(xdp)                                                 \
  FloatParamRow{-29999.0f, 999999.0f, nullptr, &ContrStagedXn100, xdp},                   \
      FloatParamRow{-29999.0f, 999999.0f, &ContrStagedXn0, nullptr, xdp}, FloatParamRow { \
    0.01f, 99.99f, nullptr, nullptr, 3                                                    \
  }

// Allows 0 to 3 with no bound function, so the range does not depend on other settings of the
// block.
#define CONTROLLER_W_BLOCK_ROW \
  IntParamRow { 0, 3, nullptr, nullptr, nullptr, nullptr }

// The position is the configuration number minus 1, so a row inserted or moved changes the meaning
// of the codes and of the position reported for a refused value. The limits for CFail and COVC
// also name a function for the upper bound, so the 4 and the 3 are not the whole rule for them:
// what is accepted can depend on the block. OMode has 0 as both limits and therefore takes no
// other value.
inline constexpr IntParamRow ControllerIntConfigRows[13] = {
    {0, 11, nullptr, nullptr, nullptr, nullptr},        // CFunc
    {0, 2, nullptr, nullptr, nullptr, nullptr},         // CType
    {0, 1, nullptr, nullptr, nullptr, nullptr},         // WFunc
    {0, 1, nullptr, nullptr, nullptr, nullptr},         // CMode
    {0, 1, nullptr, nullptr, nullptr, nullptr},         // CDiff
    {0, 4, nullptr, &ContrCFailMax, nullptr, nullptr},  // CFail
    {0, 3, nullptr, &ContrCovcMax, nullptr, nullptr},   // COVC
    {0, 2, nullptr, nullptr, nullptr, nullptr},         // WTrac
    {0, 2, nullptr, nullptr, nullptr, nullptr},         // Ratio
    {0, 3, nullptr, nullptr, nullptr, nullptr},         // XDp
    {0, 2, nullptr, nullptr, nullptr, nullptr},         // Disp
    {0, 0, nullptr, nullptr, nullptr, nullptr},         // OMode
    {0, 2, nullptr, nullptr, nullptr, nullptr},         // OCond
};
