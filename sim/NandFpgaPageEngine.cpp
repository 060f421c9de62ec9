// The page engine of the faster FPGAs: one control-register write runs a
// whole page program or page compare on every active socket from the block
// RAM. The model works the page out when it starts, on each socket's device
// with the device-side times of every cycle, and shows the result once the
// virtual clock has reached the slowest socket's end.
#include <algorithm>
#include <cstring>

#include "NandFpga.h"

namespace sim {

namespace {

// Control register.
constexpr u32 kBusy = 0x1;
constexpr u32 kStartProgram = 0x100;
constexpr u32 kStartInterleavedCompare = 0x200;
constexpr u32 kStartCompare = 0x400;
constexpr u32 kStarts = kStartProgram | kStartInterleavedCompare | kStartCompare;
constexpr u32 kReset = 0x10000;
// Set: the page comes from the page buffer that the start register's bit 29
// names (what the fast path selects). Clear: on the streamed FPGA, from the
// mass-storage window at the block-RAM offset register (the streamed path).
constexpr u32 kDataFromPageBuffers = 0x20000;
constexpr u32 kStoredCtrlBits = kReset | kDataFromPageBuffers;

// Configuration register.
constexpr u32 kCfgAddressCycles = 0x7;
constexpr u32 kCfgTwoByteRead = 0x10;
constexpr u32 kCfgVerifyAfterProgram = 0x20;
constexpr u32 kCfg16Bit = 0x400;

// Start-address register.
constexpr u32 kStartWords = 0xFFFF;
constexpr u32 kStartSecondBuffer = 0x20000000;

constexpr u32 kSecondBankWord = 8;
constexpr u32 kOldSecondBufferOffset = 0x1000;  // inside the first buffer, revision below 4
constexpr u32 kStreamedSecondBuffer = 0x2400;   // half the mass-storage window

constexpr u8 kCmdRead = 0x00;
constexpr u8 kCmdReadConfirm = 0x30;
constexpr u8 kCmdStatus = 0x70;
constexpr u8 kCmdProgram = 0x80;
constexpr u8 kCmdProgramConfirm = 0x10;

unsigned BitCount(u32 v) {
    unsigned n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

}  // namespace

bool NandFpga::EngineBusy() const { return m_engineHung || m_clock.NowNs() < m_engineDoneNs; }

u32 NandFpga::PageEngineRegister(u32 offset) const {
    switch (offset) {
    case addr::kSmCtrlOffset: return m_smCtrl | (EngineBusy() ? kBusy : m_engineStatus);
    case addr::kSmCountOffset: return m_smCount;
    case addr::kSmStartAddrOffset: return m_smStart;
    case addr::kSmCompQOffset: return EngineBusy() ? 0 : m_compareResult;
    case addr::kSmSwitchMaskOffset: return m_smSwitch[0];
    case addr::kSmSwitchMaskOffset + 4: return m_smSwitch[1];
    case addr::kSmSwitchMaskOffset + 8: return m_smSwitch[2];
    case addr::kSmRegA0Offset: return m_smRegA0;
    case addr::kSmBitErrOffset: return EngineBusy() ? 0 : m_bitErrors;
    case addr::kExtPinOffset: return m_extPins;
    case addr::kSmBusyWaitOffset: return m_smBusyWait;
    case addr::kKtBramOffsetOffset: return m_ktOffset;
    // Read back doubled, with the three low bits undefined.
    case addr::kKtBramAddrOffset: return (m_msAddress << 1) | 0x5;
    default: return 0;
    }
}

// The bus's direct paths to the status and result registers the module
// polls: what Read gives there.
u32 NandFpga::DirectEngineStatusRead(BusDevice& device) {
    NandFpga& f = static_cast<NandFpga&>(device);
    f.Tick();
    const u32 value = f.HasPageEngine() ? f.m_smCtrl | (f.EngineBusy() ? kBusy : f.m_engineStatus) : 0;
    return f.Finish(addr::kFpgaPage + addr::kSmCtrlOffset, 4, value);
}

u32 NandFpga::DirectCompareResultRead(BusDevice& device) {
    NandFpga& f = static_cast<NandFpga&>(device);
    f.Tick();
    const u32 value = f.HasPageEngine() && !f.EngineBusy() ? f.m_compareResult : 0;
    return f.Finish(addr::kFpgaPage + addr::kSmCompQOffset, 4, value);
}

u32 NandFpga::DirectBitErrorsRead(BusDevice& device) {
    NandFpga& f = static_cast<NandFpga&>(device);
    f.Tick();
    const u32 value = f.HasPageEngine() && !f.EngineBusy() ? f.m_bitErrors : 0;
    return f.Finish(addr::kFpgaPage + addr::kSmBitErrOffset, 4, value);
}

u32 NandFpga::ReadPageEngine(u32 offset) {
    if (!HasPageEngine()) return 0;
    return PageEngineRegister(offset);
}

void NandFpga::WritePageEngine(u32 offset, u32 value) {
    if (!HasPageEngine()) return;
    switch (offset) {
    case addr::kSmCtrlOffset: WriteEngineControl(value); break;
    case addr::kSmCountOffset: m_smCount = value; break;
    case addr::kSmStartAddrOffset: m_smStart = value; break;
    case addr::kSmSwitchMaskOffset: m_smSwitch[0] = value; break;
    case addr::kSmSwitchMaskOffset + 4: m_smSwitch[1] = value; break;
    case addr::kSmSwitchMaskOffset + 8: m_smSwitch[2] = value; break;
    case addr::kSmRegA0Offset: m_smRegA0 = value; break;
    case addr::kExtPinOffset:
        m_extPins = value;
        UpdateReach();
        break;
    case addr::kSmBusyWaitOffset: m_smBusyWait = value; break;
    case addr::kKtBramOffsetOffset: m_ktOffset = value; break;
    case addr::kKtBramAddrOffset: m_msAddress = (value >> 1) % addr::kMassStorageWindowSize; break;
    default: break;  // the compare and bit-error results are read-only
    }
}

void NandFpga::HoldBusyStatus() {
    if (!m_bus || !m_stuck.empty() || !EngineBusy()) return;
    const u64 until = m_engineHung ? ~u64(0) : m_engineDoneNs;
    m_bus->HoldRead(this, addr::kFpgaPage + addr::kSmCtrlOffset, 4, m_smCtrl | kBusy, until, m_cycleNs);
}

void NandFpga::DropBusyStatus() {
    if (m_bus) m_bus->DropHold(this);
}

void NandFpga::WriteEngineControl(u32 value) {
    DropBusyStatus();
    m_smCtrl = value & kStoredCtrlBits;
    if (value & kReset) {
        // Reset stops whatever runs and clears every result.
        m_engineDoneNs = m_clock.NowNs();
        m_engineHung = false;
        m_engineStatus = 0;
        m_compareResult = 0;
        m_bitErrors = 0;
        return;
    }
    if (value & kStarts) StartPageOperation(value & kStarts);
}

u64 NandFpga::EngineCycleNs() const { return 25 + 20 * ((m_smCount >> 12) & 7); }

u8 NandFpga::BankAddressByte(u32 cycle, int socket) const {
    const u32 word = ((m_smStart & kStartSecondBuffer) ? kSecondBankWord : 0) + cycle;
    const u32 at = 4 * word;
    const u32 value = u32(m_addrBanks[at]) << 24 | u32(m_addrBanks[at + 1]) << 16 |
                      u32(m_addrBanks[at + 2]) << 8 | m_addrBanks[at + 3];
    return u8(value >> (8 * socket));
}

void NandFpga::PageSource(u8* destination, u32 bytes) const {
    const bool secondBuffer = m_smStart & kStartSecondBuffer;
    if (m_generation == Generation::kStreamed) {
        u32 offset;
        if (m_smCtrl & kDataFromPageBuffers) {
            offset = secondBuffer ? kStreamedSecondBuffer : 0;
        } else {
            const u32 bytesPerWord = (m_smCount & kCfg16Bit) ? 2 : 1;
            offset = (m_ktOffset * bytesPerWord) % addr::kMassStorageWindowSize;
        }
        // The window wraps at its end: block copies up to it, then from its start.
        for (u32 done = 0; done < bytes; offset = 0) {
            const u32 n = std::min(bytes - done, addr::kMassStorageWindowSize - offset);
            std::memcpy(destination + done, m_window.data() + offset, n);
            done += n;
        }
        return;
    }
    const u8* buffer = m_bramA.data();
    u32 size = addr::kBramSize;
    if (secondBuffer) {
        if (m_identity.revision >= 4) {
            buffer = m_bramB.data();
        } else {
            buffer += kOldSecondBufferOffset;
            size -= kOldSecondBufferOffset;
        }
    }
    const u32 n = std::min(bytes, size);
    std::memcpy(destination, buffer, n);
    std::memset(destination + n, 0xFF, bytes - n);
}

u64 NandFpga::IssueAddress(NandDevice& device, int socket, u64 t) const {
    const u64 cycle = EngineCycleNs();
    const u32 cycles = m_smCount & kCfgAddressCycles;
    for (u32 k = 0; k < cycles && k < 5; ++k, t += cycle) device.Address(BankAddressByte(k, socket), t);
    return t;
}

// The engine waits the busy-poll delay, then for the ready line, at most
// kDeviceTimeoutNs.
bool NandFpga::WaitReady(const NandDevice& device, u64& t) const {
    const u64 pollFrom = t + u64(m_smBusyWait) * 1000 / 48;
    if (device.Hung() || device.ReadyAtNs() > t + kDeviceTimeoutNs) {
        t += kDeviceTimeoutNs;
        return false;
    }
    t = std::max(pollFrom, device.ReadyAtNs());
    return true;
}

namespace {

// Compares what a socket returned with the page under the compared bits;
// answers the bit errors.
// Eight bytes at a time; bits are counted only in words that differ.
u32 CountBitErrors(const u8* expected, const u8* got, u32 bytes, u8 comparedBits) {
    const u64 mask = 0x0101010101010101ull * comparedBits;
    u32 errors = 0;
    u32 i = 0;
    for (; i + 8 <= bytes; i += 8) {
        u64 a, b;
        std::memcpy(&a, expected + i, 8);
        std::memcpy(&b, got + i, 8);
        const u64 diff = (a ^ b) & mask;
        if (diff) errors += BitCount(u32(diff)) + BitCount(u32(diff >> 32));
    }
    for (; i < bytes; ++i) errors += BitCount(u8(expected[i] ^ got[i]) & comparedBits);
    return errors;
}

void NoteBitErrors(int socket, u32 errors, u8& miscompared, u32& bitErrors) {
    if (!errors) return;
    miscompared = u8(miscompared | (1u << socket));
    bitErrors |= std::min<u32>(errors, 15) << (4 * socket);
}

}  // namespace

u64 NandFpga::RunProgram(NandDevice& device, int socket, u64 start, const u8* data, u32 bytes, u8& failed,
                         u8& miscompared, u32& bitErrors) {
    const u64 cycle = EngineCycleNs();
    const u8 bit = u8(1u << socket);
    u64 t = start;
    device.Command(kCmdProgram, t);
    t = IssueAddress(device, socket, t + cycle);
    device.DataInBulk(data, bytes, t);
    t += u64(bytes) * cycle;
    device.Command(kCmdProgramConfirm, t);
    t += cycle;
    if (!WaitReady(device, t)) {
        failed = u8(failed | bit);
        return t;
    }
    device.Command(kCmdStatus, t);
    const u8 status = device.DataOut(t + cycle);
    t += 2 * cycle;
    // A failed or write-protected program is the socket's failure, as a
    // timeout is: the engine sees it in the same result bits.
    if ((status & NandDevice::kStatusFail) || !(status & NandDevice::kStatusNotProtected)) {
        failed = u8(failed | bit);
        return t;
    }
    // The interleaved compare reports like a compare: a miscompare shows in
    // the compare result and the bit-error count only, so the module can
    // judge the bit errors against its limits. Only a socket that does not
    // get ready for the read-back fails here.
    if (m_smCount & kCfgVerifyAfterProgram) {
        t = RunCompare(device, socket, t, data, bytes, failed, miscompared, bitErrors);
    }
    return t;
}

u64 NandFpga::RunCompare(NandDevice& device, int socket, u64 start, const u8* data, u32 bytes, u8& failed,
                         u8& miscompared, u32& bitErrors) {
    const u64 cycle = EngineCycleNs();
    u64 t = start;
    device.Command(kCmdRead, t);
    t = IssueAddress(device, socket, t + cycle);
    if (m_smCount & kCfgTwoByteRead) {
        device.Command(kCmdReadConfirm, t);
        t += cycle;
    }
    if (!WaitReady(device, t)) {
        failed = u8(failed | (1u << socket));
        return t;
    }
    m_readBack.resize(bytes);
    device.DataOutBulk(m_readBack.data(), bytes, t);
    t += u64(bytes) * cycle;
    const u8 comparedBits = u8(m_smSwitch[0] & ~m_compareMask);
    NoteBitErrors(socket, CountBitErrors(data, m_readBack.data(), bytes, comparedBits), miscompared, bitErrors);
    return t;
}

void NandFpga::StartPageOperation(u32 startBits) {
    if (EngineBusy()) {
        ++m_stats.startsWhileBusy;
        return;
    }
    const u64 now = m_clock.NowNs();
    const bool program = startBits & kStartProgram;
    const u32 bytesPerWord = (m_smCount & kCfg16Bit) ? 2 : 1;
    const u32 bytes = (m_smStart & kStartWords) * bytesPerWord;
    m_pageData.resize(bytes);
    const u8* page = m_pageData.data();
    PageSource(m_pageData.data(), bytes);

    u8 failed = 0, miscompared = 0;
    u32 bitErrors = 0;
    u64 done = now + EngineCycleNs();
    // Without its control lines switched over, the engine reaches no socket.
    const bool switched = m_smSwitch[1] != 0;
    const u8 active = ActiveSockets();
    for (u8 pending = active; pending; pending = u8(pending & (pending - 1))) {
        const int s = __builtin_ctz(pending);
        if (!switched || !((m_reach >> s) & 1)) {
            failed = u8(failed | (1u << s));
            done = std::max(done, now + kDeviceTimeoutNs);
            continue;
        }
        NandDevice& device = *m_devices[s];
        const u64 end = program ? RunProgram(device, s, now, page, bytes, failed, miscompared, bitErrors)
                                : RunCompare(device, s, now, page, bytes, failed, miscompared, bitErrors);
        done = std::max(done, end);
    }
    if (program) ++m_stats.pagePrograms;
    else ++m_stats.pageCompares;

    m_engineStatus = u32(failed) << 4;
    m_compareResult = miscompared;
    m_bitErrors = bitErrors;
    m_engineDoneNs = done;
    m_engineHung = false;
    if (m_injected) {
        m_injected = false;
        m_engineStatus = m_injection.status & 0xFE;
        m_compareResult = m_injection.compareResult;
        m_bitErrors = m_injection.bitErrors;
        m_engineHung = m_injection.staysBusy;
    }
    HoldBusyStatus();
}

}  // namespace sim
