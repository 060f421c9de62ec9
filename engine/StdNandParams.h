// The NAND engine's own device records: geometry, timing and control pins of
// the device (written by the device definition, read by StdNand), the optional
// one-time-programmable area and the per-die table, and the results of the
// engine's host operations.
#pragma once

#include "Types.h"

// Older form of the geometry record: the first nine fields of
// StdNandParamsPins, with the same meanings.
struct StdNandParams {
    u32 m_NumBlocks;
    u32 m_NumImageBlocks;
    u32 m_PagesPerBlock;
    u32 m_BlkBadMax;
    u32 m_MainSize;
    u32 m_SpareSize;
    u32 m_AleStyle;
    u32 m_read_timeout;
    u32 m_ResetTimeout;
};

struct StdNandParamsPins {
    u32 m_NumBlocks;       // device blocks
    u32 m_NumImageBlocks;  // blocks the image may cover
    u32 m_PagesPerBlock;
    u32 m_BlkBadMax;       // default of "BB: max allowed"
    u32 m_MainSize;        // main-area words per page
    u32 m_SpareSize;       // spare-area words per page
    u32 m_AleStyle;        // address style 0-7
    u32 m_read_timeout;    // status polls for reads and command set-up
    u32 m_ResetTimeout;    // status polls after a reset
    u32 m_pinWE;
    u32 m_pinOE;
    u32 m_pinALE;
    u32 m_pinCLE;
    u32 m_pinCE;
    u32 m_pinSE;
    const char* m_BBTypeFeatureName;  // replaces "Bad block handling type" when set
    u32 m_StartBlockOffset;  // added to blocks in the host's block queries
    u8 m_Reserved0;
    u8 m_WaitStates;  // FPGA page-engine wait states
    u8 m_Reserved1[2];
};

struct NAND_OTP_Sector {
    u32 m_SectorIndex;  // sector number the host sees
    u32 m_Block;
    u32 m_Page;
    u32 m_Column;
};

struct NAND_OTP_Info {
    u32 m_NumOTPSectors;
    u8 m_NumEntryCmds;
    u8 m_EntryCmds[14];  // OTP-entry command bytes, written with CLE
    u8 m_OTPFlags;       // bit 0 read confirm follows the address, bit 1 program confirm follows the data
    u8 m_OTPReadConfirmCmd;
    u8 m_OTPProgConfirmCmd;
    u8 m_Reserved[14];
    const NAND_OTP_Sector* m_Sectors;
};

// One die of a multi-die device (32 bytes).
struct NandDieInfo {
    u32 m_DieID;       // ID word the die answers
    u32 m_pinCE;       // chip-enable pin of the die
    u32 m_FirstBlock;  // device blocks of the die, inclusive
    u32 m_LastBlock;
    u32 m_Reserved[4];
};

// Result of the engine's host operations.
enum OP_RESULT_E {
    OP_PASS = 0,
    OP_ABORTED = 1,     // the host asked to stop
    OP_ADDR_FAIL = 2,   // a command and address set-up left no socket
    OP_BLANK_FAIL = 3,
    OP_PROG_FAIL = 6,
    OP_ERASE_FAIL = 10,
    OP_VERIFY_FAIL = 11,
    OP_READ_FAIL = 12,
};
