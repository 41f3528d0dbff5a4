/*
 * Checks the queue that holds parameter jobs until the device cycle runs them. A test queues jobs
 * with RecordingPara as the function to call and a result byte to fill, runs the queue, then
 * compares the recorded requests and the result bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/JobQueue.h"

namespace {

std::vector<ParamRequest> Seen;
std::uint8_t Answer = 0;

// Stores a copy of the request, so that a test can inspect it after the job is done. Code 1001
// fails with 'l' whatever Answer holds, which puts one failing job among good ones.
std::uint8_t RecordingPara(ParamRequest* request, std::uint16_t* out) {
  Seen.push_back(*request);
  *out = 0;
  return request->code == 1001 ? 'l' : Answer;
}

class JobQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDevice();
    Seen.clear();
    Answer = 0;
  }
  void TearDown() override { ResetDevice(); }
};

TEST_F(JobQueueTest, FullRingRefusesAndKeepsItsJobs) {
  std::uint8_t results[33] = {};
  const float v = 1.0f;
  for (int i = 0; i < 32; ++i)
    ASSERT_EQ(QueueJob(100, static_cast<std::int16_t>(i), &v, 4, RecordingPara, &results[i]), 0);
  // The ring takes 32 jobs and the 33rd gets 1. Its code 77 lies outside 0..31, so it would show
  // up in Seen.
  EXPECT_EQ(QueueJob(101, 77, &v, 4, RecordingPara, &results[32]), 1);
  RunQueuedJobs();
  ASSERT_EQ(Seen.size(), 32u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(Seen[i].code, i);
  EXPECT_EQ(results[32], 0);
}

TEST_F(JobQueueTest, ShortValueAndTheRestOfTheRequestAreZero) {
  const std::int16_t v = -2;
  // Starts at a value the job does not return, so the final 0 proves that the result was written.
  std::uint8_t result = 99;
  ASSERT_EQ(QueueJob(120, 1250, &v, 2, RecordingPara, &result), 0);
  EXPECT_EQ(RunOneJob(), 0);
  ASSERT_EQ(Seen.size(), 1u);
  const ParamRequest& r = Seen[0];
  EXPECT_EQ(r.block, 120);
  EXPECT_EQ(r.code, 1250);
  EXPECT_EQ(le::LoadI16(r.data, 0), -2);
  for (std::size_t i = 2; i < PARAM_DATA_BYTES; ++i) ASSERT_EQ(r.data[i], 0) << i;
  EXPECT_EQ(r.address.interfaceCode, 0);
  EXPECT_EQ(result, 0);
}

TEST_F(JobQueueTest, AFailedJobEndsTheDrainingForThisCycle) {
  std::uint8_t a = 9, b = 9, c = 9;
  const float v = 2.0f;
  QueueJob(100, 1000, &v, 4, RecordingPara, &a);
  QueueJob(100, 1001, &v, 4, RecordingPara, &b);
  QueueJob(100, 1002, &v, 4, RecordingPara, &c);
  // The second job fails, so the third stays queued with its result still 9. The next call runs
  // it; three recorded requests in total show that the failed job is not repeated.
  RunQueuedJobs();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 'l');
  EXPECT_EQ(c, 9);
  RunQueuedJobs();
  EXPECT_EQ(c, 0);
  EXPECT_EQ(Seen.size(), 3u);
}

TEST_F(JobQueueTest, EmptyQueueWritesNothing) {
  EXPECT_EQ(RunOneJob(), JOB_QUEUE_EMPTY);
  std::uint8_t result = 42;
  const float v = 1.0f;
  QueueJob(100, 1000, &v, 4, RecordingPara, &result);
  ClearJobQueue();
  EXPECT_EQ(RunOneJob(), JOB_QUEUE_EMPTY);
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(Seen.empty());
}

}  // namespace
