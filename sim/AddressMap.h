// Bus addresses of the simulated controller board and NAND FPGA. The host
// stand-in hands these out (FPGARegAddrGet, the port getters); the module
// finds the rest through the processor's IMMR register or at the fixed
// addresses of the FPGA's mass-storage block.
#pragma once

#include "Types.h"

namespace sim {
namespace addr {

// MPC850 internal memory map.
constexpr u32 kImmr = 0xFA200000;
constexpr u32 kBR0 = kImmr + 0x100;
constexpr u32 kOR0 = kImmr + 0x104;
constexpr u32 kBR3 = kImmr + 0x118;
constexpr u32 kOR3 = kImmr + 0x11C;
constexpr u32 kTCN1 = kImmr + 0x99C;  // timer 1 counter, 16 bits
constexpr u32 kImmrSize = 0x4000;

// NAND FPGA on chip select 3: the register page (64 KB aligned).
constexpr u32 kFpgaPage = 0xFA400000;
constexpr u32 kFpgaPageSize = 0x20000;
constexpr u32 kScopeReg = kFpgaPage + 0xC;
// Numbered FPGA registers as FPGARegAddrGet(n) answers them: one 32-bit slot each.
constexpr u32 kFpgaNumberedRegs = kFpgaPage + 0x1000;
constexpr u32 FpgaReg(int n) { return kFpgaNumberedRegs + 4u * u32(n); }
constexpr u32 kGangDataPort = kFpgaPage + 0x2000;
constexpr u32 kCompareDataPort = kFpgaPage + 0x2004;
constexpr u32 kCompareMaskPort = kFpgaPage + 0x2008;
constexpr u32 kSingleSktBase = kFpgaPage + 0x3000;
constexpr u32 kAuxPort = kFpgaPage + 0x4000;

// Mass-storage block of the streamed FPGA (fixed addresses).
constexpr u32 kMassStorage = 0xFA800000;
constexpr u32 kMassStorageCtrl = 0xFA800218;
constexpr u32 kMassStorageWindow = 0xFA824000;
constexpr u32 kMassStorageWindowSize = 0x4800;
constexpr u32 kMassStorageSize = 0x30000;

}  // namespace addr
}  // namespace sim
