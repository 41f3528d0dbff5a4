/*
 * Pins the record's accessors to the byte offsets of program_page: what is set through a nested
 * value record must be found at the matching offset in the raw bytes.
 */
#include <gtest/gtest.h>

#include "runtime/display/pages/ProgramPageRecord.h"

TEST(ProgramPageRecordLayout, RequestBytesAreTheCommittedBytesOfThePagesRecords) {
  unsigned char rec[program_page::kSize + 1] = {};
  ProgramPageRecord r{rec + 1};  // at an odd address, as it may lie in pool words
  r.ProgramNumber().SetValue(3.0f);
  r.ProgramNumber().SetCommitted(1);
  EXPECT_EQ(le::LoadF32(rec + 1, program_page::kProgramNumber), 3.0f);
  EXPECT_EQ(rec[1 + program_page::kProgramRequest], 1);
  r.ProgramStatus().SetValue(2);
  // Each value has its own request byte: committing the number sets kProgramRequest, committing
  // the status sets kCommandRequest.
  r.ProgramStatus().SetCommitted(1);
  EXPECT_EQ(le::LoadU16(rec + 1, program_page::kProgramStatus), 2);
  EXPECT_EQ(rec[1 + program_page::kCommandRequest], 1);
  r.ManualShown().SetMaximum(1);
  EXPECT_EQ(le::LoadU16(rec + 1, program_page::kManualShownMax), 1);
  r.Head().SetType(24);
  EXPECT_EQ(le::LoadU16(rec + 1, program_page::kShownType), 24);
  EXPECT_EQ(rec[0], 0);  // nothing written before the record
}
