/*
 * Checks the ISO 1745 answers that the reply formatters build from a filled ParamRequest. Each
 * formatter gets a buffer with its capacity, writes the finished telegram and reports its length
 * through the last argument. Expected texts are framed by the test client's IsoAnswer, so the
 * cases spell out just the content. An answer that does not fit must be refused with 'u' and leave
 * the length alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interfaces/LeBytes.h"
#include "runtime/protocols/Iso1745.h"
#include "support/TelegramClient.h"

namespace {

// The word count includes the type word 7, so three words carry two integers.
ParamRequest MultiValue(std::uint8_t words, std::uint8_t floats) {
  ParamRequest r{};
  r.address = InterfaceAddress{0xB2, 120, 0, REQUEST_VALUE};
  r.data[0] = words;
  r.data[1] = floats;
  le::StoreI16(r.data, 2, 7);
  // Counts beyond the data area stay counts only: the formatter must refuse
  // them without reading.
  if (2u * words + 2 + 4u * floats > PARAM_DATA_BYTES) return r;
  // Negating the unsigned i wraps around, and the cast to 16 bits turns that into -1, -2 and so
  // on.
  for (std::uint32_t i = 1; i < words; ++i) le::StoreI16(r.data, MultiWordOffset(i), static_cast<std::int16_t>(-i));
  for (std::uint32_t i = 0; i < floats; ++i) le::StoreF32(r.data, MultiFloatOffset(words, i), 0.5f * i);
  return r;
}

TEST(AnswerTexts, MultiValueAnswer) {
  const ParamRequest r = MultiValue(3, 2);
  std::uint8_t buf[100];
  std::uint32_t n = 0;
  ASSERT_EQ(FormatMultiValueReply(r, buf, sizeof buf, &n), 0);
  // Floats come before integers in the text: type 7, float count 2, the floats 0. and 0.5, then
  // integer count 2 (three words less the type word), -1 and -2.
  EXPECT_EQ(std::string(buf, buf + n), tc::ToText(tc::IsoAnswer("B2,120,0=7,2,0.,0.5,2,-1,-2")));
}

TEST(AnswerTexts, AnswersThatDoNotFitAreRefusedNotCut) {
  const ParamRequest r = MultiValue(3, 2);
  std::uint8_t buf[64];
  std::memset(buf, 0xEE, sizeof buf);
  // The odd start value shows whether a refused call touched the length.
  std::uint32_t n = 12345;
  // The formatter is told 10 bytes although the buffer has 64, so buf[10] is the first byte it
  // must not write.
  EXPECT_EQ(FormatMultiValueReply(r, buf, 10, &n), 'u');
  EXPECT_EQ(n, 12345u);
  EXPECT_EQ(buf[10], 0xEE);
  // Counts that do not fit the data area are refused before anything is read.
  EXPECT_EQ(FormatMultiValueReply(MultiValue(100, 25), buf, sizeof buf, &n), 'u');
  ParamRequest texts{};
  // 129 is one more than eight texts of 16 characters.
  texts.data[0] = 8 * 16 + 1;
  EXPECT_EQ(FormatTextsReply(texts, buf, sizeof buf, &n), 'u');
}

TEST(AnswerTexts, ValueAnswersByKind) {
  struct Case {
    std::int16_t code;
    std::uint16_t interfaceCode;
    void (*fill)(unsigned char*);
    const char* text;
  };
  // The request code picks the format: a float keeps its decimal point even without decimals, an
  // integer has none, code -9 sends a letter, and a text goes out with its 16 characters.
  const Case cases[] = {
      {-1000, 0x41, [](unsigned char* d) { le::StoreF32(d, 0, -32000.0f); }, "41=-32000."},
      {-1250, 0x41, [](unsigned char* d) { le::StoreI16(d, 0, -5); }, "41=-5"},
      {-9, 0x01, [](unsigned char* d) { d[0] = 5; }, "01=E"},
      {-2000, 0x41, [](unsigned char* d) { std::memcpy(d, "ABCDEFGHIJKLMNOP", 16); }, "41=ABCDEFGHIJKLMNOP"},
  };
  for (const Case& c : cases) {
    ParamRequest r{};
    r.code = c.code;
    r.address = InterfaceAddress{c.interfaceCode, 1, 0, REQUEST_VALUE};
    c.fill(r.data);
    std::uint8_t buf[64];
    std::uint32_t n = 0;
    ASSERT_EQ(FormatValueReply(r, buf, sizeof buf, &n), 0);
    EXPECT_EQ(std::string(buf, buf + n), tc::ToText(tc::IsoAnswer(c.text))) << c.code;
  }
}

}  // namespace
