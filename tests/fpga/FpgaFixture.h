// A simulated programmer with the FPGA interface started on it, and the bus
// sequences the engine builds from it (command and address cycles, status
// polls, page program, read set-up), written out here from the device's
// command set so the tests check the model and the interface, not the engine.
#pragma once

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "DebugPrint.h"
#include "EngineBench.h"
#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "RegAccess.h"

// The interface with what set-up found in view: the registers it located,
// the control bits and the identity it read.
class NANDHardwareAPIProbe : public NANDHardwareAPI {
public:
    static NANDHardwareAPIProbe* CreateObj() {
        void* block = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPIProbe));
        return block ? new (block) NANDHardwareAPIProbe() : nullptr;
    }
    using NANDHardwareAPI::m_ALEBit;
    using NANDHardwareAPI::m_BRAMPageSize;
    using NANDHardwareAPI::m_CLEBit;
    using NANDHardwareAPI::m_CtrlReg_p;
    using NANDHardwareAPI::m_DataWidth;
    using NANDHardwareAPI::m_DutDataReg_p;
    using NANDHardwareAPI::m_FPGA_BRAM3_p;
    using NANDHardwareAPI::m_FPGA_BRAM_p;
    using NANDHardwareAPI::m_FPGARevision;
    using NANDHardwareAPI::m_FPGAVersion;
    using NANDHardwareAPI::m_KT_BRAMAddrReg_p;
    using NANDHardwareAPI::m_KT_BRAMOffsetReg_p;
    using NANDHardwareAPI::m_MS_Reg_p;
    using NANDHardwareAPI::m_SM_AddrRegs_p;
    using NANDHardwareAPI::m_SM_BitErrReg_p;
    using NANDHardwareAPI::m_SM_BUSYWAIT_REG;
    using NANDHardwareAPI::m_SM_COMP_Q_REG;
    using NANDHardwareAPI::m_SM_COUNT_REG;
    using NANDHardwareAPI::m_SM_CTRL_REG;
    using NANDHardwareAPI::m_SM_START_ADDR_REG;
    using NANDHardwareAPI::m_SM_SwitchMaskReg_p;
    using NANDHardwareAPI::m_SpareBRAMSize;
    using NANDHardwareAPI::m_SwitchMask1;
    using NANDHardwareAPI::m_SwitchMask2;
};

namespace fpgatest {

using sim::NandDevice;
using sim::NandFpga;

constexpr u32 kPageBytes = NandDevice::kPageBytes;
constexpr u32 kPagesPerBlock = NandDevice::kPagesPerBlock;
constexpr u8 kReadyBit = 0x40;
// The device record's poll counts and the engine's pauses between polls.
constexpr int kProgramPolls = 800;
constexpr int kErasePolls = 10000;
constexpr int kReadPolls = 3000;
constexpr int kResetPolls = 5000;

class FpgaFixture : public ::testing::Test, public support::EngineBench {
protected:
    explicit FpgaFixture(NandFpga::Generation generation = NandFpga::Generation::kAccelerated)
        : m_generation(generation) {}

    void SetUp() override {
        StartServices();
        NewProgrammer(m_generation);
        RegisterHost();
        sim::DebugPrint::Clear();
    }

    void TearDown() override {
        if (m_api) {
            m_api->DeleteObj();
            m_api = nullptr;
        }
        DropProgrammer();
    }

    NANDHardwareAPIProbe& Api() { return *m_api; }

    // Creates and initialises the interface (legacy pin handling, as for
    // this device's adapter) and sets the device's control pins up.
    void StartApi(bool legacy = true) {
        m_api = NANDHardwareAPIProbe::CreateObj();
        ASSERT_NE(m_api, nullptr);
        ASSERT_EQ(m_api->Initialize(&Host(), legacy), 0);
        m_api->InitPins(PIN_CE, PIN_FPGA_WE, PIN_FPGA_RE, PIN_FPGA_ALE, PIN_FPGA_CLE);
    }

    // Supplies on, write protect off, socket drivers on, chip enable low.
    void PowerUp() {
        Host().Supply1Set(330, 0);
        Host().Supply3Set(300, 0);
        Host().Supply2Set(800, 1);
        Host().PinLevelSet(PIN_WP, 1, 0, 0);
        Host().DutOutputsEnable(1);
        m_api->PinSet(PIN_CE, PIN_LOW);
    }

    // ---- bus sequences ----
    void Command(u8 command) {
        m_api->SetCLE(true);
        m_api->GangWrite(command);
        m_api->SetCLE(false);
    }
    void CompareSetUp(u16 data, u16 mask) {
        IoWrite16(Host().CompareDataPortGet(), data);
        IoWrite16(Host().CompareMaskPortGet(), mask);
    }
    u16 GangRead() { return m_api->GangRead(); }

    // Column and row cycles of the device, the same page on every socket
    // unless `rows` gives one per socket.
    void FullAddress(u32 column, const u32 rows[MAX_SOCKETS]) {
        m_api->AddrWriteSet(u8(column), u8(column), u8(column), u8(column));
        m_api->AddrWriteSet(u8(column >> 8), u8(column >> 8), u8(column >> 8), u8(column >> 8));
        m_api->AddrWriteSet(u8(rows[0]), u8(rows[1]), u8(rows[2]), u8(rows[3]));
        m_api->AddrWriteSet(u8(rows[0] >> 8), u8(rows[1] >> 8), u8(rows[2] >> 8), u8(rows[3] >> 8));
    }
    void FullAddress(u32 column, u32 row) {
        const u32 rows[MAX_SOCKETS] = {row, row, row, row};
        FullAddress(column, rows);
    }

    // Status polls as the engine's busy wait makes them: answers the sockets
    // still differing after `polls` reads, and how many reads it took.
    struct Poll {
        u16 failing;
        int reads;
    };
    Poll PollStatus(u16 expected, u16 comparedBits, int polls, u32 pauseTurns) {
        CompareSetUp(expected, u16(~comparedBits));
        Command(0x70);
        Poll result{0xFFFF, 0};
        for (int i = 0; i < polls; ++i) {
            result.reads = i + 1;
            result.failing = GangRead();
            if (result.failing == 0) return result;
            IoSpin(pauseTurns);
        }
        return result;
    }
    Poll WaitReady(int polls) { return PollStatus(kReadyBit, kReadyBit, polls, 10); }
    // Ready, not protected and not failed, as the program and erase checks ask.
    Poll ProgramStatus(int polls, u32 pauseTurns) { return PollStatus(kReadyBit | 0x80, kReadyBit | 0x81, polls, pauseTurns); }

    void Reset() {
        Command(0xFF);
        WaitReady(kResetPolls);
    }

    // 0x80, address, data, 0x10; answers the status polls.
    Poll ProgramPage(u32 row, const u8* data, u32 bytes = kPageBytes, u32 column = 0) {
        Command(0x80);
        FullAddress(column, row);
        m_api->DataWriteBuff8(data, bytes);
        Command(0x10);
        IoSpin(10);
        return ProgramStatus(kProgramPolls, 10);
    }
    Poll EraseBlock(u32 block) {
        Command(0x60);
        const u32 row = block * kPagesPerBlock;
        m_api->AddrWriteSet(u8(row), u8(row), u8(row), u8(row));
        m_api->AddrWriteSet(u8(row >> 8), u8(row >> 8), u8(row >> 8), u8(row >> 8));
        Command(0xD0);
        IoSpin(10);
        return ProgramStatus(kErasePolls, 100);
    }
    // 0x00, address, 0x30, busy wait, 0x00: the part outputs from `column`.
    Poll ReadSetUp(u32 row, u32 column = 0) {
        Command(0x00);
        FullAddress(column, row);
        Command(0x30);
        Poll poll = WaitReady(kReadPolls);
        Command(0x00);
        IoSpin(10);
        return poll;
    }
    u16 ComparePage(const u8* expected, u32 bytes = kPageBytes) {
        IoWrite16(Host().CompareMaskPortGet(), 0xFF00);
        return m_api->DataCompareBuff8(expected, bytes);
    }

    static std::vector<u8> Pattern(u32 seed, u32 bytes = kPageBytes) {
        std::vector<u8> data(bytes);
        for (u32 i = 0; i < bytes; ++i) data[i] = u8(seed * 31 + i * 7 + (i >> 8));
        return data;
    }
    std::vector<u8> Stored(int socket, u32 row) {
        std::vector<u8> data(kPageBytes);
        Device(socket).PageRead(row, data.data());
        return data;
    }

    bool EventLogHas(const std::string& line) const { return EventLogLines(line) > 0; }

    NandFpga::Generation m_generation;
    NANDHardwareAPIProbe* m_api = nullptr;
};

// The interface started, the devices powered and reset.
class PoweredFixture : public FpgaFixture {
protected:
    void SetUp() override {
        FpgaFixture::SetUp();
        StartApi();
        PowerUp();
        Reset();
    }
};

class StreamedFixture : public FpgaFixture {
protected:
    StreamedFixture() : FpgaFixture(NandFpga::Generation::kStreamed) {}
};

}  // namespace fpgatest
