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

constexpr u32 kFpgaNumberedRegCount = 256;

// Page engine of the faster FPGAs, as offsets in the register page.
constexpr u32 kSmCtrlOffset = 0x80;
constexpr u32 kSmCountOffset = 0x84;
constexpr u32 kSmStartAddrOffset = 0x88;
constexpr u32 kSmCompQOffset = 0x8C;
constexpr u32 kSmSwitchMaskOffset = 0x90;  // three words: data, control, read/write enable
constexpr u32 kSmRegA0Offset = 0xA0;
constexpr u32 kSmBitErrOffset = 0xA4;
constexpr u32 kExtPinOffset = 0xA8;
constexpr u32 kSmBusyWaitOffset = 0xAC;
constexpr u32 kKtBramOffsetOffset = 0xB0;
constexpr u32 kKtBramAddrOffset = 0x250;
// Block RAM of the accelerated FPGA: first page buffer, address banks, and
// (revision 4 and up) the second page buffer.
constexpr u32 kBramAOffset = 0x10000;
constexpr u32 kBramSize = 0x2000;
constexpr u32 kAddrBanksOffset = 0x12000;
constexpr u32 kAddrBanksSize = 0x40;  // two banks of eight words
constexpr u32 kBramBOffset = 0x14000;
// The streamed FPGA's page buffers: its mass-storage window seen from the
// register page.
constexpr u32 kKtBramOffset = 0x18000;

// Mass-storage block of the streamed FPGA (fixed addresses).
constexpr u32 kMassStorage = 0xFA800000;
constexpr u32 kMassStorageCtrl = 0xFA800218;
constexpr u32 kMassStorageWindow = 0xFA824000;
constexpr u32 kMassStorageWindowSize = 0x4800;
constexpr u32 kMassStorageSize = 0x30000;
constexpr u32 kMassStorageCountReg1 = 0xFA800228;  // the second and sixth mass-storage registers
constexpr u32 kMassStorageCountReg2 = 0xFA800240;

}  // namespace addr
}  // namespace sim
