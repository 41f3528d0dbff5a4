/*
 * Checks that a deferred page call runs on a later cycle and holds the pending flag while it
 * counts down, and that page requests clear completely.
 */
#include <string>

#include "DisplayFixture.h"
#include "runtime/display/PageCalls.h"

namespace {

// Global because the builders are passed as plain function pointers and cannot carry a log of
// their own.
std::string calls;
void BuildA() { calls += 'A'; }
void BuildB() { calls += 'B'; }

using PageCallTest = DisplayTest;

// One letter per display cycle: the calls made so far, then the pending flag.
TEST_F(PageCallTest, DeferredCallRunsNextCycleThenPausesTwo) {
  calls.clear();
  ResetDeferredPageCall();
  DeferPageCall(&BuildA);
  EXPECT_EQ(calls, "");
  std::string pending;
  for (int cycle = 0; cycle < 4; ++cycle) {
    if (Display.deferredCall.pending != 0) RunDeferredPageCall();
    // Sampled after the run: cycle 0 calls BuildA and stays pending, cycle 1 still counts, cycle 2
    // drops the flag, giving "1100".
    pending += Display.deferredCall.pending != 0 ? '1' : '0';
    if (cycle == 1) DeferPageCall(&BuildB);  // while counting down: at once
  }
  EXPECT_EQ(calls, "AB");
  EXPECT_EQ(pending, "1100");
  DeferPageCall(&BuildA);
  EXPECT_EQ(Display.deferredCall.pending, 1);
  ResetDeferredPageCall();
  EXPECT_EQ(Display.deferredCall.pending, 0);
  // The reset dropped BuildA, so running now must add no third letter.
  RunDeferredPageCall();
  EXPECT_EQ(calls, "AB");
}

TEST_F(PageCallTest, APendingCallWithoutFunctionDoesNotHoldTheDisplay) {
  DeferPageCall(nullptr);
  RunDeferredPageCall();
  EXPECT_EQ(Display.deferredCall.pending, 0);
}

TEST_F(PageCallTest, ClearPageRequestWordsClearsAllFive) {
  // Every word starts nonzero, so one left uncleared fails its check.
  Display.pageRequest = PageRequest{1, 2, 3, 0x55, 5};
  ClearPageRequestWords();
  EXPECT_EQ(Display.pageRequest.returnBlock, 0);
  EXPECT_EQ(Display.pageRequest.requestedBlock, 0);
  EXPECT_EQ(Display.pageRequest.queuedBlock, 0);
  EXPECT_EQ(Display.pageRequest.flags, 0);
  EXPECT_EQ(Display.pageRequest.linkedBlock, 0);
}

}  // namespace
