// The geometry of the device the job host programs: the host lays its image
// and its dumps out in these units.
#pragma once

#include "Types.h"

namespace nandjob {

constexpr u32 kMainBytes = 2048;
constexpr u32 kSpareBytes = 64;
constexpr u32 kPageBytes = kMainBytes + kSpareBytes;
constexpr u32 kPagesPerBlock = 64;
constexpr u32 kBlockBytes = kPageBytes * kPagesPerBlock;
#ifndef NANDMOD_DEVICE_BLOCKS
#define NANDMOD_DEVICE_BLOCKS 1024  // a smaller part in the whole-job fuzz build
#endif
constexpr u32 kDeviceBlocks = NANDMOD_DEVICE_BLOCKS;
constexpr u32 kDevicePages = kDeviceBlocks * kPagesPerBlock;

}  // namespace nandjob
