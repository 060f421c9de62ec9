#include "NandDevice.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

namespace sim {

namespace {

constexpr u64 kNever = std::numeric_limits<u64>::max();

constexpr u8 kCmdRead = 0x00;
constexpr u8 kCmdReadConfirm = 0x30;
constexpr u8 kCmdReadId = 0x90;
constexpr u8 kCmdStatus = 0x70;
constexpr u8 kCmdProgram = 0x80;
constexpr u8 kCmdProgramConfirm = 0x10;
constexpr u8 kCmdErase = 0x60;
constexpr u8 kCmdEraseConfirm = 0xD0;
constexpr u8 kCmdReset = 0xFF;

// Saved contents: a small header, then one record per stored page.
const char kDumpMagic[8] = {'N', 'A', 'N', 'D', 'P', 'G', 'S', '1'};

void PutLe32(std::ostream& out, u32 v) {
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(bytes, 4);
}

bool GetLe32(std::istream& in, u32& v) {
    unsigned char bytes[4];
    if (!in.read(reinterpret_cast<char*>(bytes), 4)) return false;
    v = u32(bytes[0]) | u32(bytes[1]) << 8 | u32(bytes[2]) << 16 | u32(bytes[3]) << 24;
    return true;
}

bool AllOnes(const u8* data, u32 bytes) {
    for (u32 i = 0; i < bytes; ++i)
        if (data[i] != 0xFF) return false;
    return true;
}

}  // namespace

NandDevice::NandDevice() : NandDevice(Timing{}) {}

NandDevice::NandDevice(const Timing& timing) : m_timing(timing), m_pages(kPages), m_programCount(kPages, 0) {
    std::memset(m_pageRegister, 0xFF, sizeof m_pageRegister);
}

// ---- faults ------------------------------------------------------------------

void NandDevice::MarkFactoryBad(u32 block, u32 markPage, u8 markValue, const std::vector<u32>& spareBytes) {
    if (block >= kBlocks || markPage >= kPagesPerBlock) return;
    m_factoryBad.insert(block);
    u8* page = PageStorage(block * kPagesPerBlock + markPage);
    for (u32 byte : spareBytes)
        if (byte < kPageBytes - kMainBytes) page[kMainBytes + byte] = markValue;
}

void NandDevice::SetHang(u8 hangMask) {
    m_hangMask = hangMask;
    if ((hangMask & kHangReset) && m_powered) m_hung = true;
}

void NandDevice::AddReadFlip(u32 block, u32 page, u32 column, u8 bits) {
    m_flips.push_back(Fault{block, page, column, bits});
}

// ---- pins ----------------------------------------------------------------------

void NandDevice::SetPower(bool on, u64 nowNs) {
    if (on == m_powered) return;
    m_powered = on;
    m_state = State::kIdle;
    m_addressCount = 0;
    m_pageRegisterValid = false;
    m_lastFailed = false;
    m_busyUntilNs = nowNs;
    // A part that hangs on reset is dead from power-on.
    m_hung = on && (m_hangMask & kHangReset);
}

// ---- state machine -------------------------------------------------------------

u8 NandDevice::Status(u64 nowNs) const {
    u8 status = m_writeProtected ? 0 : kStatusNotProtected;
    if (Ready(nowNs)) status |= kStatusReady | kStatusArrayReady;
    if (m_lastFailed) status |= kStatusFail;
    return status;
}

void NandDevice::BecomeBusy(u64 nowNs, u64 durationNs, Hang operation) {
    if (m_hangMask & operation) {
        m_hung = true;
        m_busyUntilNs = kNever;
        return;
    }
    m_busyUntilNs = nowNs + durationNs;
}

void NandDevice::Command(u8 command, u64 nowNs) {
    if (!m_powered) return;
    if (command == kCmdStatus) {
        m_state = State::kStatusOutput;
        return;
    }
    if (command == kCmdReset) {
        Reset(nowNs);
        return;
    }
    if (!Ready(nowNs)) {
        ++m_stats.ignoredWhileBusy;
        return;
    }
    switch (command) {
    case kCmdRead:
        m_state = State::kReadAddress;
        m_addressCount = 0;
        break;
    case kCmdReadConfirm:
        if (m_state == State::kReadAddress) StartRead(nowNs);
        break;
    case kCmdReadId:
        m_state = State::kIdAddress;
        m_addressCount = 0;
        break;
    case kCmdProgram:
        m_state = State::kProgramAddress;
        m_addressCount = 0;
        std::memset(m_pageRegister, 0xFF, sizeof m_pageRegister);
        m_pageRegisterValid = false;
        break;
    case kCmdProgramConfirm:
        if (m_state == State::kProgramData) StartProgram(nowNs);
        else m_state = State::kIdle;
        break;
    case kCmdErase:
        m_state = State::kEraseAddress;
        m_addressCount = 0;
        break;
    case kCmdEraseConfirm:
        if (m_state == State::kEraseAddress && m_addressCount >= 2) StartErase(nowNs);
        else m_state = State::kIdle;
        break;
    default:
        // Commands this model does not know leave the part idle.
        m_state = State::kIdle;
        break;
    }
}

void NandDevice::Address(u8 value, u64 nowNs) {
    if (!m_powered || !Ready(nowNs)) return;
    switch (m_state) {
    case State::kIdAddress:
        m_state = State::kIdOutput;
        m_idIndex = 0;
        break;
    case State::kReadAddress:
    case State::kProgramAddress:
    case State::kProgramData:
        if (m_state == State::kProgramData) m_state = State::kProgramAddress;
        if (m_addressCount < 4) m_address[m_addressCount++] = value;
        if (m_state == State::kProgramAddress && m_addressCount == 4) {
            m_column = AddressedColumn();
            m_state = State::kProgramData;
        }
        break;
    case State::kEraseAddress:
        // The erase takes the two row cycles only.
        if (m_addressCount < 2) m_address[2 + m_addressCount++] = value;
        break;
    default:
        break;
    }
}

void NandDevice::DataIn(u8 value, u64 nowNs) {
    if (!m_powered || m_state != State::kProgramData) return;
    if (m_column < kPageBytes) m_pageRegister[m_column] = value;
    ++m_column;
}

void NandDevice::DataInBulk(const u8* source, u32 bytes, u64 nowNs) {
    if (!m_powered || m_state != State::kProgramData) return;
    if (m_column < kPageBytes) std::memcpy(m_pageRegister + m_column, source, std::min(bytes, kPageBytes - m_column));
    m_column += bytes;
}

u8 NandDevice::DataOut(u64 nowNs) {
    if (!m_powered) return 0xFF;
    switch (m_state) {
    case State::kStatusOutput:
        return Status(nowNs);
    case State::kIdOutput: {
        u8 value = m_idIndex < m_id.size() ? m_id[m_idIndex] : 0x00;
        ++m_idIndex;
        return value;
    }
    case State::kReadAddress:
        // A read command without an address after a status read returns
        // the part to data output where it left off.
        if (m_addressCount != 0 || !m_pageRegisterValid) return 0xFF;
        m_state = State::kReadOutput;
        [[fallthrough]];
    case State::kReadOutput: {
        if (!Ready(nowNs)) {
            ++m_stats.readsWhileBusy;
            return 0x00;
        }
        u8 value = m_column < kPageBytes ? m_pageRegister[m_column] : 0xFF;
        ++m_column;
        return value;
    }
    default:
        return 0xFF;
    }
}

void NandDevice::DataOutBulk(u8* destination, u32 bytes, u64 nowNs) {
    if (m_powered && m_state == State::kReadOutput && Ready(nowNs) && m_column < kPageBytes) {
        u32 n = std::min(bytes, kPageBytes - m_column);
        std::memcpy(destination, m_pageRegister + m_column, n);
        std::memset(destination + n, 0xFF, bytes - n);
        m_column += bytes;
        return;
    }
    for (u32 i = 0; i < bytes; ++i) destination[i] = DataOut(nowNs);
}

void NandDevice::StartRead(u64 nowNs) {
    if (m_addressCount < 4 && !m_pageRegisterValid) {
        m_state = State::kIdle;
        return;
    }
    const u32 row = AddressedRow();
    PageRead(row, m_pageRegister);
    for (const Fault& flip : m_flips)
        if ((flip.block == kEveryBlock || flip.block * kPagesPerBlock + flip.page == row) && flip.column < kPageBytes)
            m_pageRegister[flip.column] ^= flip.bits;
    m_pageRegisterValid = true;
    m_column = AddressedColumn();
    m_state = State::kReadOutput;
    ++m_stats.pageReads;
    BecomeBusy(nowNs, m_timing.readNs, kHangRead);
}

void NandDevice::StartProgram(u64 nowNs) {
    const u32 row = AddressedRow();
    m_state = State::kIdle;
    m_pageRegisterValid = false;
    if (m_writeProtected) {
        ++m_stats.protectedRejects;
        return;
    }
    ++m_stats.programs;
    m_lastFailed = m_failProgram.count(row / kPagesPerBlock) != 0;
    if (!m_lastFailed) {
        if (m_programCount[row] < 0xFF) ++m_programCount[row];
        if (m_programCount[row] > kMaxProgramsPerPage) m_violations.push_back(row);
        if (!AllOnes(m_pageRegister, kPageBytes) || m_pages[row]) {
            u8* page = PageStorage(row);
            for (u32 i = 0; i < kPageBytes; ++i) page[i] &= m_pageRegister[i];
        }
    }
    BecomeBusy(nowNs, m_timing.programNs, kHangProgram);
}

void NandDevice::StartErase(u64 nowNs) {
    const u32 block = AddressedRow() / kPagesPerBlock;
    m_state = State::kIdle;
    if (m_writeProtected) {
        ++m_stats.protectedRejects;
        return;
    }
    ++m_stats.erases;
    const bool factoryBadFails = IsFactoryBad(block) && m_factoryBadErase == FactoryBadErase::kFails;
    m_lastFailed = m_failErase.count(block) != 0 || factoryBadFails;
    if (!m_lastFailed) {
        for (u32 p = block * kPagesPerBlock; p < (block + 1) * kPagesPerBlock; ++p) {
            if (m_pages[p]) {
                m_pages[p].reset();
                --m_storedPages;
            }
            m_programCount[p] = 0;
        }
    }
    BecomeBusy(nowNs, m_timing.eraseNs, kHangErase);
}

void NandDevice::Reset(u64 nowNs) {
    ++m_stats.resets;
    m_state = State::kIdle;
    m_addressCount = 0;
    m_lastFailed = false;
    if (m_hung) return;
    BecomeBusy(nowNs, m_timing.resetNs, kHangReset);
}

// ---- contents ------------------------------------------------------------------

u8* NandDevice::PageStorage(u32 page) {
    if (!m_pages[page]) {
        m_pages[page].reset(new u8[kPageBytes]);
        std::memset(m_pages[page].get(), 0xFF, kPageBytes);
        ++m_storedPages;
    }
    return m_pages[page].get();
}

void NandDevice::PageRead(u32 page, u8* destination) const {
    if (m_pages[page]) std::memcpy(destination, m_pages[page].get(), kPageBytes);
    else std::memset(destination, 0xFF, kPageBytes);
}

void NandDevice::PageLoad(u32 page, const u8* source) {
    if (page >= kPages) return;
    if (!source || AllOnes(source, kPageBytes)) {
        if (m_pages[page]) {
            m_pages[page].reset();
            --m_storedPages;
        }
        return;
    }
    std::memcpy(PageStorage(page), source, kPageBytes);
}

void NandDevice::Save(std::ostream& out) const {
    out.write(kDumpMagic, sizeof kDumpMagic);
    PutLe32(out, kPageBytes);
    PutLe32(out, m_storedPages);
    for (u32 page = 0; page < kPages; ++page) {
        if (!m_pages[page]) continue;
        PutLe32(out, page);
        out.write(reinterpret_cast<const char*>(m_pages[page].get()), kPageBytes);
    }
}

bool NandDevice::Load(std::istream& in) {
    char magic[sizeof kDumpMagic];
    u32 pageBytes = 0, count = 0;
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, kDumpMagic, sizeof magic) != 0) return false;
    if (!GetLe32(in, pageBytes) || pageBytes != kPageBytes || !GetLe32(in, count) || count > kPages) return false;
    std::vector<std::pair<u32, std::vector<u8>>> records;
    records.reserve(count);
    for (u32 i = 0; i < count; ++i) {
        u32 page = 0;
        std::vector<u8> data(kPageBytes);
        if (!GetLe32(in, page) || page >= kPages) return false;
        if (!in.read(reinterpret_cast<char*>(data.data()), kPageBytes)) return false;
        records.emplace_back(page, std::move(data));
    }
    // Only a whole, well-formed file replaces what the device holds.
    for (u32 page = 0; page < kPages; ++page) PageLoad(page, nullptr);
    std::fill(m_programCount.begin(), m_programCount.end(), 0);
    for (const auto& record : records) {
        PageLoad(record.first, record.second.data());
        m_programCount[record.first] = 1;
    }
    return true;
}

}  // namespace sim
