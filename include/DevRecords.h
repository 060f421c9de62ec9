// Device definition records: what a device class tells the framework and the
// host about its device. They are compiled into the module and outlive the
// algorithm object. The board lays them out as big-endian 32-bit words; every
// field sits at its natural alignment, so the layout is the same on the PC.
#pragma once

#include <cstddef>

#include "Types.h"

// Device parameters (84 bytes).
struct DEVPARMS {
    u32 m_HostParmA;       // 0x00 for the host; not read by the module
    u32 m_AdapterNum;      // 0x04 socket adapter number
    u8 m_HostParmB;        // 0x08 for the host; not read by the module
    u8 m_Reserved09;       // 0x09 0
    u16 m_MfgID;           // 0x0A expected maker ID byte
    u16 m_DevID;           // 0x0C expected device ID; the engine puts the current die's ID here
    u8 m_DataWidth;        // 0x0E data bus width in bits, 8 or 16
    u8 m_Reserved0F;       // 0x0F 0
    u32 m_DevSize;         // 0x10 device bytes, spare areas included; not read by the module
    u32 m_NumSectors;      // 0x14 sectors (NAND: blocks)
    u16 m_NumPins;         // 0x18 DEVPINS entries; not read by the module
    u16 m_Supply1;         // 0x1A level for the host's Supply1Set, host units
    u16 m_Supply2;         // 0x1C level for Supply2Set
    u16 m_Supply3;         // 0x1E level for Supply3Set
    u32 m_HostParmC;       // 0x20 for the host; not read by the module
    u32 m_EraseBusyCount;  // 0x24 busy-poll loop count of an erase
    u32 m_ProgBusyCount;   // 0x28 busy-poll loop count of a page program
    u32 m_HostParmD;       // 0x2C for the host; not read by the module
    u32 m_BBMarkDefault;   // 0x30 default mark position; bit 15 = explicit offset in bits 0-14
    u32 m_OptFlags1;       // 0x34 command and bus options
    u32 m_OptFlags2;       // 0x38 reset and die options; bits 8-11 busy-poll delay code
    u32 m_OptFlags3;       // 0x3C engine options; bits 8-11 number of dies minus one
    u32 m_HostParmsE[5];   // 0x40 for the host; not read by the module
};

static_assert(sizeof(DEVPARMS) == 84, "DEVPARMS is 84 bytes");
static_assert(offsetof(DEVPARMS, m_MfgID) == 0x0A, "DEVPARMS layout");
static_assert(offsetof(DEVPARMS, m_DataWidth) == 0x0E, "DEVPARMS layout");
static_assert(offsetof(DEVPARMS, m_NumPins) == 0x18, "DEVPARMS layout");
static_assert(offsetof(DEVPARMS, m_HostParmC) == 0x20, "DEVPARMS layout");
static_assert(offsetof(DEVPARMS, m_OptFlags3) == 0x3C, "DEVPARMS layout");
static_assert(offsetof(DEVPARMS, m_HostParmsE) == 0x40, "DEVPARMS layout");

// One entry per package pin, in pin order. The module reads none of them; the
// host configures its pin drivers from the table.
struct DEVPINS {
    u32 m_Signal;   // PIN_NAME_E in bits 0-15; bits 16-31 a flag for the host
    u32 m_PinType;  // 0 not connected, 1 and 4 driven lines, 0x0A supply, 0x0B ground
};

// One entry per sector (per block for NAND), in address order; byte addresses
// count the spare areas.
struct DEVSECTORS {
    u32 m_Start;  // first byte of the sector
    u32 m_End;    // last byte of the sector
};

// Records of devices beyond 32-bit addresses. The module only keeps and hands
// back pointers to them; their contents are for the host.
struct DEVSECTORGROUPS {
    u64 m_Start;       // first byte of the group
    u64 m_SectorSize;  // bytes per sector in the group
    u32 m_NumSectors;  // sectors in the group
};

struct DEVPARMS_64 {
    u64 m_DevSize;     // device bytes
    u64 m_NumSectors;  // sectors
};
