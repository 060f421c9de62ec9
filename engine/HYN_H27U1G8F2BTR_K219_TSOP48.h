// Device definition of the 1 Gbit NAND flash HYN_H27U1G8F2BTR in a TSOP48
// package on socket adapter K219: 8-bit bus, 2048 + 64-byte pages, 64 pages a
// block, 1024 blocks, IDs 0xAD 0xF1. The records are compiled in and outlive
// the engine; AlgoCreate builds the engine for this device.
#pragma once

#include <array>

#include "DevRecords.h"
#include "StdNandParams.h"
#include "VTAlgorithm.h"

namespace HYN_H27U1G8F2BTR_K219_TSOP48 {

// NANDMOD_DEVICE_BLOCKS builds the module for a smaller part of the same
// family (the whole-job fuzz build uses a few dozen blocks, so that a job
// takes milliseconds); every other build has the device's 1024.
#ifndef NANDMOD_DEVICE_BLOCKS
#define NANDMOD_DEVICE_BLOCKS 1024
#endif
constexpr u32 kBlocks = NANDMOD_DEVICE_BLOCKS;
constexpr u32 kPagesPerBlock = 64;
constexpr u32 kPageBytes = 2048 + 64;
constexpr u32 kBlockBytes = kPagesPerBlock * kPageBytes;  // 135168
constexpr u32 kPins = 48;

extern DEVPARMS _parms;
extern std::array<DEVPINS, kPins> _pins;  // by package pin, from pin 1
extern std::array<DEVSECTORS, kBlocks> _sects;  // one sector per block
extern StdNandParamsPins alg_params;

}  // namespace HYN_H27U1G8F2BTR_K219_TSOP48

// Builds the engine for this device in the object pool; null when the pool
// could not supply it. The answer is the object's VTAlgorithm part.
VTAlgorithm* AlgoCreate();
