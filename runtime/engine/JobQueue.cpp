#include "runtime/engine/JobQueue.h"

#include <cstring>

#include "runtime/engine/BlockContract.h"
#include "runtime/engine/DeviceState.h"

DEVICE_STATE(JobRing, JobQueue);
static_assert(sizeof(JobQueue.entries) / sizeof(JobQueue.entries[0]) == 32);
static_assert(sizeof(JobEntry::value) == 4);

std::uint8_t QueueJob(std::int16_t block, std::int16_t code, const void* value, std::int16_t valueSize,
                      BlockParaFn para, std::uint8_t* result) {
  JobEntry& e = JobQueue.entries[JobQueue.writePos % JOB_QUEUE_SIZE];
  if (e.busy) return 1;
  e.block = static_cast<std::uint16_t>(block);
  e.code = static_cast<std::uint16_t>(code);
  std::memset(e.value, 0, sizeof(e.value));
  if (value != nullptr && valueSize > 0) std::memcpy(e.value, value, valueSize > 4 ? 4 : valueSize);
  e.para = para;
  e.result = result;
  e.busy = 1;
  JobQueue.writePos = static_cast<std::uint16_t>((JobQueue.writePos + 1) % JOB_QUEUE_SIZE);
  return 0;
}

std::uint8_t RunOneJob() {
  JobEntry& e = JobQueue.entries[JobQueue.readPos % JOB_QUEUE_SIZE];
  if (!e.busy) return JOB_QUEUE_EMPTY;
  // The whole request is zeroed: a para never reads bytes left by another.
  ParamRequest request{};
  request.block = static_cast<std::int16_t>(e.block);
  request.code = static_cast<std::int16_t>(e.code);
  std::memcpy(request.data, e.value, sizeof(e.value));
  std::uint16_t out = 0;
  const std::uint8_t result = e.para ? e.para(&request, &out) : PARAM_UNDEFINED_CODE;
  if (e.result) *e.result = result;
  e.busy = 0;
  JobQueue.readPos = static_cast<std::uint16_t>((JobQueue.readPos + 1) % JOB_QUEUE_SIZE);
  return result;
}

void RunQueuedJobs() {
  // A para that queues a new job every time would otherwise keep the cycle
  // here for ever; such jobs wait for the next cycle.
  for (int i = 0; i < JOB_QUEUE_SIZE; ++i)
    if (RunOneJob() != 0) return;
}

void ClearJobQueue() { std::memset(&JobQueue, 0, sizeof(JobQueue)); }
