// The names the whole module shares, defined once: error codes of the host's
// exception operation, the host's block-flag kinds, socket-fail details,
// the NAND commands, the host's FPGA register numbers and the device option
// bits of DEVPARMS.
#pragma once

#include "Types.h"

// Codes of the host's error exit (ExceptionThrow).
enum ModuleError : u32 {
    ERR_OBJECT_BUFFER = 31,   // the aligned object buffer is exhausted
    ERR_ASSERT = 32,          // internal assertion; messages begin "assert failed: "
    ERR_UNSUPPORTED = 33,     // unsupported pin setting or operation
    ERR_BOARD = 37,           // controller board not recognised
    ERR_ARGUMENT_RANGE = 39,  // argument out of range
    ERR_SCHEME = 40,          // bad-block scheme error: a block or page out of range
    ERR_USER_DATA = 41,       // user data larger than allowed
    ERR_DEVICE_VALUE = 545,   // device-database values that do not fit the scheme
    ERR_LAYOUT = 552,         // device layout, image or an unsupported combination
    ERR_SETTINGS = 553,       // settings, memory and scheme errors with a message
    ERR_STREAM = 689,         // the host failed to position its image stream
};

// The `kind` of the host's GetBlockFlag / SetBlockFlag.
enum BlockFlagKind : int {
    BLOCK_FLAG_ERASE = 0,    // the block is selected for erase
    BLOCK_FLAG_PROGRAM = 1,  // selected for program, verify, read and blank check
};

// The `detail` word of a socket-fail report where it is not read data.
enum SocketFailDetail : u32 {
    FAIL_DETAIL_NONE = 0,
    FAIL_DETAIL_SCHEME = 1,           // a scheme failed the socket over its bad blocks
    FAIL_DETAIL_ERASED_WORD = 0xFFFF, // blank check: the word expected
};

// A logical block with no device block on a socket (translation result).
constexpr u32 kNoBlock = 0xFFFFFFFFu;

// NAND command bytes.
namespace NandCmd {
constexpr u8 READ = 0x00;
constexpr u8 READ_CONFIRM = 0x30;
constexpr u8 READ_SPARE = 0x50;
constexpr u8 READ_ID = 0x90;
constexpr u8 READ_STATUS = 0x70;
constexpr u8 RESET = 0xFF;
constexpr u8 PROGRAM = 0x80;
constexpr u8 PROGRAM_CONFIRM = 0x10;
constexpr u8 ERASE = 0x60;
constexpr u8 ERASE_CONFIRM = 0xD0;
}  // namespace NandCmd

// The host's FPGA register numbers (FPGARegAddrGet).
namespace FpgaReg {
constexpr int DUT_ADDR_0 = 0;  // per-socket address registers 0-3
constexpr int CTRL = 4;
constexpr int REG5 = 5;
constexpr int SOCKET_CTRL = 6;  // active sockets, read socket, byte swap
constexpr int ADDR_OVERRIDE = 7;
constexpr int REG8 = 8;
constexpr int REG9 = 9;
constexpr int VERSION = 12;
constexpr int DUT_DATA_0 = 13;  // per-socket data registers 13-16
constexpr int TIMING = 21;      // oscillator frequency and NAND timing bits
constexpr int REG26 = 26;
}  // namespace FpgaReg

// Device option bits (DEVPARMS m_OptFlags1..3).
namespace OptFlags1 {
constexpr u32 LARGE_PAGE = 0x11;          // either bit: read 0x00, address, confirm 0x30
constexpr u32 MASKED_8BIT_DATA = 0x10;    // 8-bit page data with external interrupts masked
constexpr u32 PER_SOCKET_ADDRESS = 0x100; // address cycles through the per-socket registers
constexpr u32 STATUS_EVERY_PAGE = 0x1000;
constexpr u32 CE_PULSE_AFTER_COMMAND = 0x10000;
constexpr u32 CE_PULSE_BEFORE_SAFETY_ID = 0x20000;
constexpr u32 READY_BIT_GIVEN = 1u << 23;  // bits 20-22 give the status ready bit
constexpr int READY_BIT_SHIFT = 20;
}  // namespace OptFlags1

namespace OptFlags2 {
constexpr u32 RESET_BEFORE_PROGRAM = 0x1;
constexpr u32 DIE_RESET_AFTER_ID = 0x2;
constexpr u32 RESET_BEFORE_READ = 0x4;
constexpr u32 RESET_AFTER_ERASE = 0x8;
constexpr u32 DIE_RESET_AFTER_VERIFY = 0x10;
constexpr u32 FF_BEFORE_SOCKET_CHANGE = 0x20;
constexpr u32 CE_PULSE_BEFORE_MARK_READ = 0x40;
constexpr int BUSY_POLL_DELAY_SHIFT = 8;  // bits 8-11
}  // namespace OptFlags2

namespace OptFlags3 {
constexpr u32 ERASE_THROUGH_SCHEME = 0x1;
constexpr u32 DOUBLE_ID_COMMAND = 0x2;  // also: status re-issued per poll, safety ID skip
constexpr u32 FORCE_STANDARD_PATH = 0x4;
constexpr u32 MARK_PAGE_BITS = 0x70;  // 0x10 last, 0x20 next-to-last, 0x40 first page
constexpr int DIES_SHIFT = 8;         // bits 8-11: dies - 1
constexpr u32 SUBTRACT_STARTBLK = 0x1000;
constexpr u32 MASK_VERIFY_SETUP = 1u << 30;
constexpr u32 SUPPLY3_FIRST = 1u << 31;
}  // namespace OptFlags3
