#pragma once
// The states of a device job, numbered as the tokens of jobs:JobState from 1; 0 when none was read.
#include <cstdint>

namespace ZuDeviceModel {

enum FWJobState : uint32_t {
  kJobStateNone = 0,
  kJobProcessing = 1,
  kJobProcessingError = 2,
  kJobBlocked = 3,
  kJobSuspended = 4,
  kJobCanceled = 5,
  kJobCompleted = 6,
  kJobFailed = 7,
  kJobStored = 8,
};

}  // namespace ZuDeviceModel
