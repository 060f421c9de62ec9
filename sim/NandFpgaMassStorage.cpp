// The mass-storage block of the FPGAs with a page engine: its control and
// status register, the count registers and, on the streamed FPGA, the
// 0x4800-byte block-RAM window that loads fill from the host's image stream.
#include <algorithm>
#include <cstring>
#include <vector>

#include "NandFpga.h"

namespace sim {

namespace {

constexpr u32 kCtrlOffset = addr::kMassStorageCtrl - addr::kMassStorage;
constexpr u32 kWindowOffset = addr::kMassStorageWindow - addr::kMassStorage;
constexpr u32 kRegsOffset = 0x200;  // the small registers around the control register

// Control register.
constexpr u32 kMux = 0xC0000000;
constexpr u32 kPages = 0x3F000000;
constexpr u32 kPagesShift = 24;
constexpr u32 kWrap = 0x800000;
constexpr u32 kLoad = 0x20000;
constexpr u32 kCurrentHalf = 0x4000;
constexpr u32 kOverflowError = 0x1000;
constexpr u32 kBusy = 0x400;
constexpr u32 kStoredBits = kMux | kPages | kWrap | kCurrentHalf;

constexpr u32 kMassStoragePageBytes = 512;
constexpr u32 kWindow = addr::kMassStorageWindowSize;

}  // namespace

bool NandFpga::MassStorageBusy() const { return m_clock.NowNs() < m_msBusyUntilNs; }

u32 NandFpga::MassStorageControl() const { return m_msCtrl | (MassStorageBusy() ? kBusy : 0) | m_msErrors; }

// What Read would answer at these registers, as long as nothing waits to be
// settled (Read would hand it on first). Only a load started by a write
// changes them, and the busy bit falls at the load's end.
NandFpga::KnownReads NandFpga::ReadsAhead(u32 address, unsigned width) {
    if (width != 4 || m_dataInCount || m_run.length || !HasPageEngine()) return KnownReads{};
    if (address == addr::kMassStorageCtrl) {
        const u64 until = MassStorageBusy() ? m_msBusyUntilNs : ~u64(0);
        return KnownReads{Finish(address, width, MassStorageControl()), until, m_cycleNs};
    }
    if (address == addr::kFpgaPage + addr::kKtBramAddrOffset)
        return KnownReads{Finish(address, width, PageEngineRegister(addr::kKtBramAddrOffset)), ~u64(0), m_cycleNs};
    return KnownReads{};
}

u32 NandFpga::ReadMassStorage(u32 address, unsigned width) {
    const u32 offset = address - addr::kMassStorage;
    if (offset >= addr::kMassStorageSize) return 0xFFFFFFFFu;
    if (offset == kCtrlOffset) return MassStorageControl();
    if (offset - kWindowOffset < kWindow) {
        if (m_generation != Generation::kStreamed) return 0;
        return MemoryRead(m_windowMem, offset - kWindowOffset, width);
    }
    if (offset - kRegsOffset < sizeof m_msRegs) return m_msRegs[(offset - kRegsOffset) / 4];
    return 0;
}

void NandFpga::WriteMassStorage(u32 address, unsigned width, u32 value) {
    const u32 offset = address - addr::kMassStorage;
    if (offset >= addr::kMassStorageSize) return;
    if (offset == kCtrlOffset) {
        m_msCtrl = value & kStoredBits;
        if (value & kLoad) StartMassStorageLoad(value);
        return;
    }
    if (offset - kWindowOffset < kWindow) {
        if (m_generation == Generation::kStreamed) MemoryWrite(m_windowMem, offset - kWindowOffset, width, value);
        return;
    }
    if (offset - kRegsOffset < sizeof m_msRegs) m_msRegs[(offset - kRegsOffset) / 4] = value;
}

void NandFpga::SetStreamSource(std::function<void(u64, u8*, u32)> source) { m_streamSource = std::move(source); }

void NandFpga::FetchStream(u64 position, u8* destination, u32 bytes) const {
    if (m_streamSource) m_streamSource(position, destination, bytes);
    else std::memset(destination, 0xFF, bytes);
}

void NandFpga::WindowWrite(u32 offset, const u8* source, u32 bytes) {
    // The window wraps at its end: block copies up to it, then from its start.
    offset %= kWindow;
    for (u32 done = 0; done < bytes; offset = 0) {
        const u32 n = std::min(bytes - done, kWindow - offset);
        std::memcpy(m_window.data() + offset, source + done, n);
        done += n;
    }
}

void NandFpga::StreamPositioned(u64 position) {
    if (m_generation != Generation::kStreamed) return;
    std::vector<u8> bytes(kStreamPreloadBytes);
    FetchStream(position, bytes.data(), kStreamPreloadBytes);
    const u32 half = (m_msCtrl & kCurrentHalf) ? kStreamPreloadBytes : 0;
    WindowWrite(half, bytes.data(), kStreamPreloadBytes);
    m_fetchPosition = position + kStreamPreloadBytes;
}

void NandFpga::StartMassStorageLoad(u32 control) {
    if (m_generation != Generation::kStreamed || MassStorageBusy()) return;
    const u32 pages = ((control & kPages) >> kPagesShift) + 1;
    u32 bytes = pages * kMassStoragePageBytes;
    std::vector<u8> data(bytes);
    FetchStream(m_fetchPosition, data.data(), bytes);
    m_fetchPosition += bytes;
    m_msErrors = 0;
    // Without wrap mode a load stops at the window's end and reports it.
    if (!(control & kWrap) && m_msAddress + bytes > kWindow) {
        bytes = kWindow - m_msAddress;
        m_msErrors |= kOverflowError;
    }
    WindowWrite(m_msAddress, data.data(), bytes);
    m_msAddress = (m_msAddress + bytes) % kWindow;
    m_msBusyUntilNs = m_clock.NowNs() + u64(pages) * kMassStoragePageBytes * kStreamByteNs;
    m_stats.massStoragePages += pages;
}

}  // namespace sim
