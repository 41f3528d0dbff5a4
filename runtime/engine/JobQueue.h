// Deferred parameter jobs.
//
// Menus, the value editor and display blocks change block parameters from
// inside the display cycle or a block's calc. They queue a job instead of
// calling the addressed block's para there; the device cycle runs the queued
// jobs after the block processing, in the order queued, and each job's result
// lands in a byte its caller names.
//
// JobQueue: a ring of 32 entries (ordinary RAM) with a write and a read
// position:
//
//   field     content
//   block     u16 block number
//   code      u16 access code
//   value     4 bytes: the caller's 2 or 4 value bytes, the rest 0
//   para      the BlockParaFn to call
//   result    the caller's result byte (may be none)
//   busy      1 pending, 0 free
//
// Results: QueueJob 0 queued, 1 full; RunOneJob the job's ParamResult, or
// JOB_QUEUE_EMPTY (255) when no job is pending.
#pragma once

#include <cstdint>

#include "runtime/engine/BlockTypes.h"

constexpr int JOB_QUEUE_SIZE = 32;
constexpr std::uint8_t JOB_QUEUE_EMPTY = 255;

struct JobEntry {
  std::uint16_t block;
  std::uint16_t code;
  unsigned char value[4];
  BlockParaFn para;
  std::uint8_t* result;
  std::uint16_t busy;
};
struct JobRing {
  JobEntry entries[JOB_QUEUE_SIZE];
  std::uint16_t writePos;
  std::uint16_t readPos;
};
extern JobRing JobQueue;

std::uint8_t QueueJob(std::int16_t block, std::int16_t code, const void* value, std::int16_t valueSize,
                      BlockParaFn para, std::uint8_t* result);
std::uint8_t RunOneJob();
// The cycle's draining: RunOneJob until it returns anything but 0 (a failed
// job or the empty queue); at most one pass over the ring per call.
void RunQueuedJobs();
// Empties the ring (restart, clear and load of the engineering): an old job
// must not run on a reused block number.
void ClearJobQueue();
