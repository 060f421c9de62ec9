/*
 * Plays the flash part as a state machine: Command selects a state, Address fills m_address, and
 * the data calls move bytes through the page register at m_column. A confirm command starts the
 * read, program or erase, which takes effect on the array or the register at once; BecomeBusy then
 * only sets the time from which the part counts as ready. Bus cycles are passed on to the selected
 * die, while the contents and fault methods act on the object they are called on. Erased pages are
 * null in m_pages, the others live in the PageStore, which further dies share.
 */
#include "NandDevice.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

namespace sim {

namespace {

// Stored as the busy end of a hung part: a time the clock does not reach.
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

// Written byte by byte with shifts, so a saved file does not depend on the byte order of the host.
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

// Eight bytes at a time; page sizes are whole words.
bool AllOnes(const u8* data, u32 bytes) {
    u64 all = ~u64(0);
    u32 i = 0;
    for (; i + 8 <= bytes; i += 8) {
        u64 word;
        std::memcpy(&word, data + i, 8);
        all &= word;
    }
    // The upper 56 bits are filled with ones so that a single trailing byte can clear only its own
    // bits of the accumulator.
    for (; i < bytes; ++i) all &= u64(data[i]) | ~u64(0xFF);
    return all == ~u64(0);
}

// Programming only clears bits: the page keeps what both have set.
void AndInto(u8* page, const u8* data, u32 bytes) {
    u32 i = 0;
    for (; i + 8 <= bytes; i += 8) {
        u64 a, b;
        std::memcpy(&a, page + i, 8);
        std::memcpy(&b, data + i, 8);
        a &= b;
        std::memcpy(page + i, &a, 8);
    }
    for (; i < bytes; ++i) page[i] &= data[i];
}

}  // namespace

NandDevice::NandDevice() : NandDevice(Timing{}) {}

// A new device is unpowered and fully erased; until SetPower turns it on it takes no commands and
// its outputs read as all ones.
NandDevice::NandDevice(const Timing& timing, std::shared_ptr<PageStore> store)
    : m_timing(timing),
      m_store(store ? std::move(store) : std::make_shared<PageStore>(kPageBytes)),
      m_pages(kPages, nullptr),
      m_programCount(kPages, 0) {
    std::memset(m_pageRegister, 0xFF, sizeof m_pageRegister);
}

// ---- faults ------------------------------------------------------------------

void NandDevice::MarkFactoryBad(u32 block, u32 markPage, u8 markValue, const std::vector<u32>& spareBytes) {
    if (block >= kBlocks || markPage >= kPagesPerBlock) return;
    m_factoryBad.insert(block);
    // Writes straight to the stored page, so the mark needs no power, adds no program count and
    // ignores write protect. Spare byte 5, for example, is page byte 2048 + 5 = 2053.
    u8* page = PageStorage(block * kPagesPerBlock + markPage);
    for (u32 byte : spareBytes)
        if (byte < kPageBytes - kMainBytes) page[kMainBytes + byte] = markValue;
    // A 16-bit part marks the whole first spare word.
    if (m_wordWide) page[kMainBytes + 1] = markValue;
}

void NandDevice::SetWordWide(bool wide) {
    m_wordWide = wide;
    for (auto& die : m_dies) die->SetWordWide(wide);
}

void NandDevice::SetHang(u8 hangMask) {
    m_hangMask = hangMask;
    // A powered part hangs at once, an unpowered one when SetPower turns it on. Clearing the mask
    // later does not revive a hung part; that takes a power cycle.
    if ((hangMask & kHangReset) && m_powered) m_hung = true;
}

void NandDevice::AddReadFlip(u32 block, u32 page, u32 column, u8 bits) {
    m_flips.push_back(Fault{block, page, column, bits});
}

// ---- pins ----------------------------------------------------------------------

void NandDevice::SetPower(bool on, u64 nowNs) {
    // Passed on before the early return below, because each die compares the level with its own
    // state.
    for (auto& die : m_dies) die->SetPower(on, nowNs);
    if (on == m_powered) return;
    m_powered = on;
    m_state = State::kIdle;
    m_addressCount = 0;
    m_pageRegisterValid = false;
    m_lastFailed = false;
    // Also replaces the endless busy time a hang left behind, so a part that does not hang on
    // reset is ready immediately.
    m_busyUntilNs = nowNs;
    m_otpMode = false;
    m_otpEntrySeen = 0;
    // A part that hangs on reset is dead from power-on.
    m_hung = on && (m_hangMask & kHangReset);
}

void NandDevice::SetWriteProtect(bool protect) {
    m_writeProtected = protect;
    for (auto& die : m_dies) die->SetWriteProtect(protect);
}

// ---- dies ----------------------------------------------------------------------

void NandDevice::SetDieChipEnables(const std::vector<u32>& cePins) {
    // Rebuilds the package: earlier further dies are destroyed together with their contents. New
    // ones inherit timing, page store, bus width, power and write protect, while faults, ID bytes
    // and an OTP area have to be set on each die afterwards.
    m_diePins = cePins;
    m_diePinLevels.assign(cePins.size(), 1);
    m_dies.clear();
    // Starts at 1 because entry 0 is this object's own pin.
    for (size_t k = 1; k < cePins.size(); ++k) {
        m_dies.emplace_back(new NandDevice(m_timing, m_store));
        m_dies.back()->SetWordWide(m_wordWide);
        m_dies.back()->SetPower(m_powered, 0);
        m_dies.back()->SetWriteProtect(m_writeProtected);
    }
    // The previous selection may point to a die that was just destroyed.
    m_selected = this;
    m_selectedDie = 0;
}

// Records the level, then selects the lowest die whose pin is low. With pins {5, 9}, pulling 9 low
// selects die 1; pulling 5 low as well moves the selection to die 0. If no pin is low the loop
// finds nothing and the old selection stays.
bool NandDevice::ChipEnablePin(u32 pin, int level) {
    bool isDiePin = false;
    for (size_t k = 0; k < m_diePins.size(); ++k) {
        if (m_diePins[k] != pin) continue;
        m_diePinLevels[k] = level;
        isDiePin = true;
    }
    if (!isDiePin) return false;
    for (u32 k = 0; k < m_diePinLevels.size(); ++k) {
        if (m_diePinLevels[k] != 0) continue;
        m_selectedDie = k;
        m_selected = &Die(k);
        break;
    }
    return true;
}

int NandDevice::ChipEnableLevel() const {
    for (int level : m_diePinLevels)
        if (level == 0) return 0;
    return 1;
}

// ---- state machine -------------------------------------------------------------

u8 NandDevice::StatusHere(u64 nowNs) const {
    // An idle, unprotected part answers 0x80 | 0x40 | 0x20 = 0xE0, the same part after a failed
    // program 0xE1, and 0x80 while it is busy.
    u8 status = m_writeProtected ? 0 : kStatusNotProtected;
    if (ReadyHere(nowNs)) status |= kStatusReady | kStatusArrayReady;
    if (m_lastFailed) status |= kStatusFail;
    return status;
}

// Called last by each operation, when its effect is already in place. If the hang mask covers the
// operation the part never becomes ready again, although the operation itself was carried out.
void NandDevice::BecomeBusy(u64 nowNs, u64 durationNs, Hang operation) {
    if (m_hangMask & operation) {
        m_hung = true;
        m_busyUntilNs = kNever;
        return;
    }
    m_busyUntilNs = nowNs + durationNs;
}

void NandDevice::Command(u8 command, u64 nowNs) {
    if (m_selected != this) {
        m_selected->Command(command, nowNs);
        return;
    }
    if (!m_powered) return;
    // Status is taken before the busy test, since polling a busy part is its purpose. Only the
    // state changes: column and page register stay, so a bare read command can resume the output
    // afterwards.
    if (command == kCmdStatus) {
        m_state = State::kStatusOutput;
        m_otpEntrySeen = 0;
        return;
    }
    // Reset is likewise accepted while busy; any other command is then dropped and counted.
    if (command == kCmdReset) {
        Reset(nowNs);
        return;
    }
    if (!ReadyHere(nowNs)) {
        ++m_stats.ignoredWhileBusy;
        return;
    }
    // The OTP tests come before the switch because their command codes may coincide with ordinary
    // ones, which would otherwise be carried out instead.
    if (TakeOtpEntry(command)) return;
    if (m_otpMode && OtpCommand(command, nowNs)) return;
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
        // Bytes the host does not send must stay all ones, so that ANDing the register into the
        // page leaves them unchanged.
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
        // Both row cycles are required; with fewer, the block number would contain a byte left
        // from an earlier address.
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
    if (m_selected != this) {
        m_selected->Address(value, nowNs);
        return;
    }
    if (!m_powered || !ReadyHere(nowNs)) return;
    // An area without a read confirm starts its read on the fourth address cycle, the one that
    // completes the row.
    if (m_otpMode && !m_otp.hasReadConfirm && m_state == State::kReadAddress && m_addressCount == 3) {
        m_address[m_addressCount++] = value;
        StartOtpRead(nowNs);
        return;
    }
    switch (m_state) {
    // The address value is not looked at: one cycle of any value starts the ID output at its first
    // byte.
    case State::kIdAddress:
        m_state = State::kIdOutput;
        m_idIndex = 0;
        break;
    case State::kReadAddress:
    case State::kProgramAddress:
    case State::kProgramData:
        // A further address cycle after the fourth comes back here with the count already at 4:
        // its value is dropped and the column is set to the addressed one again.
        if (m_state == State::kProgramData) m_state = State::kProgramAddress;
        if (m_addressCount < 4) m_address[m_addressCount++] = value;
        if (m_state == State::kProgramAddress && m_addressCount == 4) {
            // m_column counts bytes on both bus widths, so word column 1024 of a 16-bit part
            // becomes byte 2048, the first spare byte.
            m_column = AddressedColumn() * BytesPerWord();
            m_state = State::kProgramData;
        }
        break;
    // The row goes into slots 2 and 3, where AddressedRow also finds it for reads and programs.
    case State::kEraseAddress:
        // The erase takes the two row cycles only.
        if (m_addressCount < 2) m_address[2 + m_addressCount++] = value;
        break;
    default:
        break;
    }
}

void NandDevice::DataIn(u8 value, u64 nowNs) {
    // A 16-bit part driven on lines 0-7 only sees its upper lines pulled up.
    if (m_selected->m_wordWide) {
        // DataIn and DataIn16 hand over to each other according to the selected die's width. They
        // test opposite conditions, so a cycle is handed over at most once.
        DataIn16(u16(0xFF00 | value), nowNs);
        return;
    }
    if (m_selected != this) {
        m_selected->DataIn(value, nowNs);
        return;
    }
    if (!m_powered || m_state != State::kProgramData) return;
    if (m_column < kPageBytes) m_pageRegister[m_column] = value;
    // The column moves on past the page's end too, where further bytes are dropped instead of
    // wrapping to the start.
    ++m_column;
}

void NandDevice::DataIn16(u16 word, u64 nowNs) {
    if (!m_selected->m_wordWide) {
        DataIn(u8(word), nowNs);
        return;
    }
    if (m_selected != this) {
        m_selected->DataIn16(word, nowNs);
        return;
    }
    if (!m_powered || m_state != State::kProgramData) return;
    if (m_column + 1 < kPageBytes) {
        m_pageRegister[m_column] = u8(word >> 8);
        m_pageRegister[m_column + 1] = u8(word);
    }
    m_column += 2;
}

void NandDevice::DataInBulk(const u8* source, u32 bytes, u64 nowNs) {
    if (m_selected != this) {
        m_selected->DataInBulk(source, bytes, nowNs);
        return;
    }
    if (!m_powered || m_state != State::kProgramData) return;
    // Stores what still fits: 20 bytes at column 2100 leave 12 in the register and the column at
    // 2120, as 20 single cycles would.
    if (m_column < kPageBytes) std::memcpy(m_pageRegister + m_column, source, std::min(bytes, kPageBytes - m_column));
    m_column += bytes;
}

void NandDevice::DataIn16Run(const u16* words, const u8* low, u32 count, u64 nowNs) {
    NandDevice& die = *m_selected;
    // The block copy is valid only for an 8-bit part that is taking program data; in other cases
    // the single cycles decide what happens to each word.
    if (die.m_wordWide || !die.m_powered || die.m_state != State::kProgramData) {
        for (u32 i = 0; i < count; ++i) DataIn16(words[i], nowNs);
        return;
    }
    // An 8-bit part takes lines 0-7 of each cycle.
    const u32 stored = die.m_column < kPageBytes ? std::min(count, kPageBytes - die.m_column) : 0;
    std::memcpy(die.m_pageRegister + die.m_column, low, stored);
    die.m_column += count;
}

// Changes nothing itself: the caller must report what it used through OutputTaken, or the next
// data cycle repeats the same bytes. The pointer leads into the page register, so its bytes hold
// only until a command refills that register.
bool NandDevice::OutputRun(u64 nowNs, const u8*& bytes, u32& available) const {
    const NandDevice& die = *m_selected;
    if (die.m_wordWide || !die.m_powered || die.m_state != State::kReadOutput || !die.ReadyHere(nowNs) ||
        die.m_column >= kPageBytes)
        return false;
    bytes = die.m_pageRegister + die.m_column;
    available = kPageBytes - die.m_column;
    return true;
}

u8 NandDevice::DataOut(u64 nowNs) { return u8(m_selected->OutputWord(nowNs)); }

// An 8-bit part leaves lines 8-15 to their pull-ups; a 16-bit part drives
// them, with 0 above its status and ID bytes.
u16 NandDevice::DataOut16(u64 nowNs) {
    const u16 word = m_selected->OutputWord(nowNs);
    return m_selected->m_wordWide ? word : u16(0xFF00 | word);
}

// Gives the word for one output cycle and moves the position on. Called on the selected die
// directly, so it does not forward. Status can be read repeatedly without advancing, and ID reads
// beyond the configured bytes give 0.
u16 NandDevice::OutputWord(u64 nowNs) {
    if (!m_powered) return m_wordWide ? 0xFFFF : 0xFF;
    switch (m_state) {
    case State::kStatusOutput:
        return StatusHere(nowNs);
    case State::kIdOutput: {
        u8 value = m_idIndex < m_id.size() ? m_id[m_idIndex] : 0x00;
        ++m_idIndex;
        return value;
    }
    case State::kReadAddress:
        // A read command without an address after a status read returns
        // the part to data output where it left off.
        if (m_addressCount != 0 || !m_pageRegisterValid) return m_wordWide ? 0xFFFF : 0xFF;
        m_state = State::kReadOutput;
        [[fallthrough]];
    case State::kReadOutput: {
        // A read during the busy time gives 0 and leaves the column alone, so the first byte is
        // not lost once the part is ready.
        if (!ReadyHere(nowNs)) {
            ++m_stats.readsWhileBusy;
            return 0x00;
        }
        if (!m_wordWide) {
            u8 value = m_column < kPageBytes ? m_pageRegister[m_column] : 0xFF;
            ++m_column;
            return value;
        }
        u16 word = 0xFFFF;
        if (m_column + 1 < kPageBytes) word = u16(m_pageRegister[m_column] << 8 | m_pageRegister[m_column + 1]);
        m_column += 2;
        return word;
    }
    default:
        return m_wordWide ? 0xFFFF : 0xFF;
    }
}

void NandDevice::DataOutBulk(u8* destination, u32 bytes, u64 nowNs) {
    if (m_selected != this) {
        m_selected->DataOutBulk(destination, bytes, nowNs);
        return;
    }
    // The block copy fills what lies beyond the page's end with 0xFF, matching the single cycles.
    // The loop below covers the remaining cases, so that busy reads are still counted and a bare
    // read command still resumes output.
    if (m_powered && m_state == State::kReadOutput && ReadyHere(nowNs) && m_column < kPageBytes) {
        u32 n = std::min(bytes, kPageBytes - m_column);
        std::memcpy(destination, m_pageRegister + m_column, n);
        std::memset(destination + n, 0xFF, bytes - n);
        m_column += bytes;
        return;
    }
    for (u32 i = 0; i < bytes; ++i) destination[i] = DataOut(nowNs);
}

void NandDevice::StartRead(u64 nowNs) {
    // With a page already in the register fewer address cycles will do; those not sent keep their
    // earlier values in m_address. Without one, an incomplete address ends the read.
    if (m_addressCount < 4 && !m_pageRegisterValid) {
        m_state = State::kIdle;
        return;
    }
    const u32 row = AddressedRow();
    PageRead(row, m_pageRegister);
    // Flips change the register and not the stored page, so each read begins from the true
    // contents. Block 3, page 5 matches row 3 * 64 + 5 = 197. Two equal flips of one byte cancel
    // out, being XORed.
    for (const Fault& flip : m_flips)
        if ((flip.block == kEveryBlock || flip.block * kPagesPerBlock + flip.page == row) && flip.column < kPageBytes)
            m_pageRegister[flip.column] ^= flip.bits;
    StartOutput(nowNs, m_timing.readNs);
}

// The page register holds the page read: output starts at the column once
// the read time has passed.
void NandDevice::StartOutput(u64 nowNs, u64 readNs) {
    m_pageRegisterValid = true;
    m_column = AddressedColumn() * BytesPerWord();
    // Output is selected before the busy time has passed; OutputWord checks readiness on each
    // cycle.
    m_state = State::kReadOutput;
    ++m_stats.pageReads;
    BecomeBusy(nowNs, readNs, kHangRead);
}

// The program confirm ends data input; write protect refuses the program.
bool NandDevice::ProgramAccepted() {
    m_state = State::kIdle;
    // The register now holds input data, which a later bare read command must not put out as a
    // page.
    m_pageRegisterValid = false;
    if (m_writeProtected) {
        ++m_stats.protectedRejects;
        // A refused program does not make the part busy and leaves the fail bit as it was.
        return false;
    }
    ++m_stats.programs;
    return true;
}

void NandDevice::StartProgram(u64 nowNs) {
    const u32 row = AddressedRow();
    if (!ProgramAccepted()) return;
    // A failing block leaves page and program count alone, but the part is still busy for the
    // program time and then reports the fail bit.
    m_lastFailed = m_failProgram.count(row / kPagesPerBlock) != 0;
    if (!m_lastFailed) {
        // The count stops at 255 so that the byte cannot wrap to 0 and hide further violations.
        // The fifth program since an erase is the first to be recorded, as 5 > 4, and it is still
        // carried out.
        if (m_programCount[row] < 0xFF) ++m_programCount[row];
        if (m_programCount[row] > kMaxProgramsPerPage) m_violations.push_back(row);
        // An erased page is all ones, so ANDing would give the register itself, which is stored
        // directly. An all-ones program leaves the page null and thus costs no storage, though it
        // does count as a program.
        if (m_pages[row]) {
            AndInto(PageStorage(row), m_pageRegister, kPageBytes);
        } else if (!AllOnes(m_pageRegister, kPageBytes)) {
            m_pages[row] = m_store->Store(m_pageRegister);
            ++m_storedPages;
        }
    }
    BecomeBusy(nowNs, m_timing.programNs, kHangProgram);
}

void NandDevice::StartErase(u64 nowNs) {
    // The page bits of the row are dropped by the division: row 197 erases block 3, that is pages
    // 192 to 255.
    const u32 block = AddressedRow() / kPagesPerBlock;
    m_state = State::kIdle;
    if (m_writeProtected) {
        ++m_stats.protectedRejects;
        return;
    }
    ++m_stats.erases;
    // A block stays in m_factoryBad even after an erase has removed its mark, so IsFactoryBad goes
    // on answering true.
    const bool factoryBadFails = IsFactoryBad(block) && m_factoryBadErase == FactoryBadErase::kFails;
    m_lastFailed = m_failErase.count(block) != 0 || factoryBadFails;
    if (!m_lastFailed) {
        for (u32 p = block * kPagesPerBlock; p < (block + 1) * kPagesPerBlock; ++p) {
            ReleasePage(p);
            m_programCount[p] = 0;
        }
    }
    BecomeBusy(nowNs, m_timing.eraseNs, kHangErase);
}

// Cuts a running operation short: a part reset in the middle of an erase is ready resetNs later.
// The array keeps the operation's result, which was applied when it started.
void NandDevice::Reset(u64 nowNs) {
    ++m_stats.resets;
    m_otpMode = false;
    m_otpEntrySeen = 0;
    m_state = State::kIdle;
    m_addressCount = 0;
    m_lastFailed = false;
    // A hung part stays hung, with its endless busy time; only a power cycle ends that.
    if (m_hung) return;
    BecomeBusy(nowNs, m_timing.resetNs, kHangReset);
}

// ---- one-time-programmable area -------------------------------------------------

void NandDevice::SetOtpArea(const OtpArea& area) {
    m_hasOtp = true;
    m_otp = area;
    // Configuring an area also discards the contents of the previous one.
    m_otpPages.assign(area.pages, std::vector<u8>(kPageBytes, 0xFF));
    m_otpMode = false;
    m_otpEntrySeen = 0;
}

// The entry commands count only in their order and only outside the area;
// any other command starts the sequence anew.
bool NandDevice::TakeOtpEntry(u8 command) {
    // The test for an empty sequence protects the indexing below.
    if (!m_hasOtp || m_otpMode || m_otp.entry.empty()) return false;
    if (command == m_otp.entry[m_otpEntrySeen]) {
        ++m_otpEntrySeen;
    } else {
        // A wrong command may itself be the first of a new attempt. With the entry 0x29, 0x17, the
        // commands 0x29, 0x29, 0x17 enter the area: the second 0x29 sets the count back to 1 and
        // 0x17 completes it.
        m_otpEntrySeen = command == m_otp.entry[0] ? 1 : 0;
        if (m_otpEntrySeen == 0) return false;
    }
    if (m_otpEntrySeen == m_otp.entry.size()) {
        m_otpMode = true;
        m_otpEntrySeen = 0;
    }
    // An entry command is consumed here and abandons whatever address or data input was in
    // progress.
    m_state = State::kIdle;
    return true;
}

// The area's own confirm commands; the others go the ordinary way.
bool NandDevice::OtpCommand(u8 command, u64 nowNs) {
    // The area's confirms must be tested before the refusals below: by default they are the same
    // 0x10 and 0x30, and would otherwise be refused.
    if (command == m_otp.programConfirm && m_state == State::kProgramData) {
        StartOtpProgram(nowNs);
        return true;
    }
    if (m_otp.hasReadConfirm && command == m_otp.readConfirm && m_state == State::kReadAddress) {
        StartOtpRead(nowNs);
        return true;
    }
    if (command == kCmdErase || command == kCmdProgramConfirm || command == kCmdReadConfirm) {
        // Erase is refused in the area; the array's confirms mean nothing here.
        m_state = State::kIdle;
        return true;
    }
    return false;
}

void NandDevice::StartOtpRead(u64 nowNs) {
    // Taken without the wrap-around of AddressedRow, so a row beyond the area is rejected and does
    // not alias a valid page.
    const u32 row = u32(m_address[2]) | u32(m_address[3]) << 8;
    if (m_addressCount < 4 || !OtpRowValid(row)) {
        m_state = State::kIdle;
        return;
    }
    std::memcpy(m_pageRegister, m_otpPages[row].data(), kPageBytes);
    StartOutput(nowNs, m_otp.readNs);
}

void NandDevice::StartOtpProgram(u64 nowNs) {
    const u32 row = u32(m_address[2]) | u32(m_address[3]) << 8;
    if (!ProgramAccepted()) return;
    // A row outside the area ends with the fail bit after the normal program time. Area pages have
    // no program count, so no violations are recorded for them.
    m_lastFailed = !OtpRowValid(row);
    if (!m_lastFailed) {
        for (u32 i = 0; i < kPageBytes; ++i) m_otpPages[row][i] &= m_pageRegister[i];
    }
    BecomeBusy(nowNs, m_timing.programNs, kHangProgram);
}

void NandDevice::OtpPageRead(u32 page, u8* destination) const {
    if (OtpRowValid(page)) std::memcpy(destination, m_otpPages[page].data(), kPageBytes);
    else std::memset(destination, 0xFF, kPageBytes);
}

void NandDevice::OtpPageLoad(u32 page, const u8* source) {
    if (OtpRowValid(page)) std::memcpy(m_otpPages[page].data(), source, kPageBytes);
}

// ---- contents ------------------------------------------------------------------

u8* NandDevice::PageStorage(u32 page) {
    if (!m_pages[page]) {
        u8* fresh = m_store->Take();
        std::memset(fresh, 0xFF, kPageBytes);
        m_pages[page] = fresh;
        ++m_storedPages;
        return fresh;
    }
    u8* own = m_store->Writable(m_pages[page]);
    m_pages[page] = own;
    return own;
}

// Does nothing for an erased page. m_storedPages has to follow each change between null and
// stored, because Save writes it as the number of records.
void NandDevice::ReleasePage(u32 page) {
    if (!m_pages[page]) return;
    m_store->Give(m_pages[page]);
    m_pages[page] = nullptr;
    --m_storedPages;
}

// The page is not range checked here and must be below kPages.
void NandDevice::PageRead(u32 page, u8* destination) const {
    if (m_pages[page]) std::memcpy(destination, m_pages[page], kPageBytes);
    else std::memset(destination, 0xFF, kPageBytes);
}

void NandDevice::PageLoad(u32 page, const u8* source) {
    if (page >= kPages) return;
    // An all-ones page is kept as null, so that PageErased and the record count stay correct.
    if (!source || AllOnes(source, kPageBytes)) {
        ReleasePage(page);
        return;
    }
    std::memcpy(PageStorage(page), source, kPageBytes);
}

// Writes 16 bytes of header, then for each stored page its number and 2112 bytes in ascending
// order; two pages make 16 + 2 * 2116 = 4248 bytes. Faults, ID, OTP area and program counts are
// not included, nor are the other dies.
void NandDevice::Save(std::ostream& out) const {
    out.write(kDumpMagic, sizeof kDumpMagic);
    PutLe32(out, kPageBytes);
    PutLe32(out, m_storedPages);
    for (u32 page = 0; page < kPages; ++page) {
        if (!m_pages[page]) continue;
        PutLe32(out, page);
        out.write(reinterpret_cast<const char*>(m_pages[page]), kPageBytes);
    }
}

bool NandDevice::Load(std::istream& in) {
    char magic[sizeof kDumpMagic];
    u32 pageBytes = 0, count = 0;
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, kDumpMagic, sizeof magic) != 0) return false;
    // Limiting the count to kPages also bounds the memory reserved for the records.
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
    // The file has no program counts, so each loaded page starts at 1 and can take three more
    // programs within its rating. If a page number occurs twice, the later record wins.
    std::fill(m_programCount.begin(), m_programCount.end(), 0);
    for (const auto& record : records) {
        PageLoad(record.first, record.second.data());
        m_programCount[record.first] = 1;
    }
    return true;
}

}  // namespace sim
