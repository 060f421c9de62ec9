// One NAND flash device in a socket: the 1 Gbit, 8-bit part the module
// programs (2048 + 64-byte pages, 64 pages a block, 1024 blocks), modelled as
// the command state machine a real part has, on the programmer's virtual
// clock. The FPGA model drives it one bus cycle at a time (command, address,
// data in, data out) or, for its page engine, with bulk data moves; each call
// carries the virtual time at which the cycle happens, so busy times and polls
// see the part's own operation times pass.
//
// Storage is sparse: a page costs memory only once it holds something other
// than all ones. Faults are injected per device: factory bad blocks, program
// and erase failures, a part stuck busy, bit flips on read, a wrong ID.
#pragma once

#include <iosfwd>
#include <memory>
#include <set>
#include <vector>

#include "PageStore.h"
#include "Types.h"

namespace sim {

class NandDevice {
public:
    // The module's device record and the job host follow the same
    // NANDMOD_DEVICE_BLOCKS (the whole-job fuzz build's smaller part).
#ifndef NANDMOD_DEVICE_BLOCKS
#define NANDMOD_DEVICE_BLOCKS 1024
#endif
    static constexpr u32 kBlocks = NANDMOD_DEVICE_BLOCKS;
    static constexpr u32 kPagesPerBlock = 64;
    static constexpr u32 kPages = kBlocks * kPagesPerBlock;
    static constexpr u32 kMainBytes = 2048;
    static constexpr u32 kPageBytes = 2112;
    // Programs of one page since its erase that the part is rated for.
    static constexpr u32 kMaxProgramsPerPage = 4;

    // Typical operation times of the part.
    struct Timing {
        u64 readNs = 25000;
        u64 programNs = 200000;
        u64 eraseNs = 2000000;
        u64 resetNs = 5000;
        u64 cycleNs = 25;  // one data cycle on the device side
    };

    // Status byte.
    static constexpr u8 kStatusFail = 0x01;
    static constexpr u8 kStatusArrayReady = 0x20;
    static constexpr u8 kStatusReady = 0x40;
    static constexpr u8 kStatusNotProtected = 0x80;

    // Operations after which the part never becomes ready again (until its
    // power is cycled): any combination.
    enum Hang : u8 {
        kHangNone = 0,
        kHangReset = 1,
        kHangRead = 2,
        kHangProgram = 4,
        kHangErase = 8,
        kHangAlways = 0x0F,
    };

    // What an erase does to a block the maker marked bad.
    enum class FactoryBadErase {
        kClearsMark,  // the erase passes and the mark is gone
        kFails,       // the erase reports a failure and the block stays as it is
    };

    struct Fault {
        u32 block;
        u32 page;
        u32 column;
        u8 bits;
    };

    NandDevice();
    // `store`: where the page contents go; devices that share one share
    // pages of the same contents. Without it the device has a store of its
    // own.
    explicit NandDevice(const Timing& timing, std::shared_ptr<PageStore> store = nullptr);
    NandDevice(const NandDevice&) = delete;
    NandDevice& operator=(const NandDevice&) = delete;

    // ---- configuration and faults ----
    static std::vector<u8> DefaultId() { return {0xAD, 0xF1, 0x80, 0x1D}; }
    // The bytes the read-ID command answers, first the maker and the device.
    void SetIdBytes(std::vector<u8> id) { m_id = std::move(id); }
    const std::vector<u8>& IdBytes() const { return m_id; }
    // A factory bad block: the spare bytes `spareBytes` (counted from byte
    // 2048) of `markPage` (0 or 1) hold `markValue`; by default spare byte 0.
    void MarkFactoryBad(u32 block, u32 markPage = 0, u8 markValue = 0x00, const std::vector<u32>& spareBytes = {0});
    bool IsFactoryBad(u32 block) const { return m_factoryBad.count(block) != 0; }
    void SetFactoryBadErase(FactoryBadErase mode) { m_factoryBadErase = mode; }
    // Programs or erases of these blocks end with the status fail bit set
    // and leave the array unchanged.
    void FailProgramOn(u32 block) { m_failProgram.insert(block); }
    void FailEraseOn(u32 block) { m_failErase.insert(block); }
    void SetHang(u8 hangMask);
    // Flips `bits` of the byte at `column` of a page each time it is read;
    // block kEveryBlock flips that byte of every page (page is then ignored).
    static constexpr u32 kEveryBlock = 0xFFFFFFFFu;
    void AddReadFlip(u32 block, u32 page, u32 column, u8 bits);
    void ClearReadFlips() { m_flips.clear(); }

    // ---- model options (none set: the part described above) ----
    // A one-time-programmable area: `pages` pages of kPageBytes, rows 0 to
    // pages - 1, entered by the `entry` commands in that order and left by a
    // reset or a power cycle. In the area a read takes the address and, when
    // `readConfirm` is set, that confirm command (else it starts with the
    // last address cycle); a program takes its data and `programConfirm`.
    // The area cannot be erased.
    struct OtpArea {
        std::vector<u8> entry;
        bool hasReadConfirm = true;
        u8 readConfirm = 0x30;
        u8 programConfirm = 0x10;
        u32 pages = 4;
        // An area page is in the page register this long after the read
        // starts (within the 5 us the module waits before it reads).
        u64 readNs = 4000;
    };
    void SetOtpArea(const OtpArea& area);
    bool InOtpMode() const { return m_otpMode; }
    // An OTP page as stored (all ones when never programmed).
    void OtpPageRead(u32 page, u8* destination) const;
    void OtpPageLoad(u32 page, const u8* source);

    // A 16-bit data bus: a page is 1056 words (the same 2112 bytes), word w
    // stored as bytes 2w (lines 8-15) and 2w + 1 (lines 0-7), the column
    // counts words. Bulk moves carry the bytes in that order. Commands,
    // addresses, status and ID use lines 0-7.
    void SetWordWide(bool wide);
    bool WordWide() const { return m_wordWide; }

    // Further dies in the package, each behind its own chip-enable pin:
    // `cePins[k]` selects die k, die 0 being this part. Each die is a whole
    // part of its own (array, state machine, faults, ID) on the shared bus;
    // the die whose pin is low takes the bus cycles, the lowest when several
    // are, and with none low the last one selected keeps them (the FPGA
    // then reaches no socket, see ChipEnableLevel).
    void SetDieChipEnables(const std::vector<u32>& cePins);
    u32 Dies() const { return u32(m_dies.size()) + 1; }
    NandDevice& Die(u32 die) { return die == 0 ? *this : *m_dies[die - 1]; }
    u32 SelectedDie() const { return m_selectedDie; }
    // A host pin level: true when the pin is one of the dies' chip enables.
    bool ChipEnablePin(u32 pin, int level);
    // The package's chip enable as the socket sees it: low (0) while any
    // die's pin is low, else high (1).
    int ChipEnableLevel() const;

    // ---- pins ----
    // Power on resets the state machine (the array keeps its contents).
    void SetPower(bool on, u64 nowNs);
    bool Powered() const { return m_powered; }
    // Write protect is active low: protect true holds the part's WP# low.
    void SetWriteProtect(bool protect);

    // ---- bus cycles ----
    void Command(u8 command, u64 nowNs);
    void Address(u8 value, u64 nowNs);
    // Ignored outside data input.
    void DataIn(u8 value, u64 nowNs);
    u8 DataOut(u64 nowNs);
    // A data cycle on all 16 lines.
    void DataIn16(u16 word, u64 nowNs);
    u16 DataOut16(u64 nowNs);
    // Bulk data moves of the FPGA's page engine: the same as `bytes` single
    // cycles.
    void DataInBulk(const u8* source, u32 bytes, u64 nowNs);
    void DataOutBulk(u8* destination, u32 bytes, u64 nowNs);
    // `count` data cycles on all 16 lines, the same as as many DataIn16;
    // `low` holds lines 0-7 of each (what an 8-bit part takes).
    void DataIn16Run(const u16* words, const u8* low, u32 count, u64 nowNs);
    // Output the next data cycles would give, for a reader that takes many
    // at once: when the 8-bit part is outputting page data and ready at
    // nowNs, the bytes from the column on (`bytes`, `available` of them
    // before the page's end) and true; else false. While nothing else
    // reaches the part, each later data cycle would give the next of these
    // bytes; OutputTaken(n) then stands for n such cycles.
    bool OutputRun(u64 nowNs, const u8*& bytes, u32& available) const;
    // A quick first test for OutputRun: the part is in page data output.
    bool OutputtingPage() const { return m_selected->m_state == State::kReadOutput; }
    void OutputTaken(u32 count) { m_selected->m_column += count; }

    bool Ready(u64 nowNs) const { return m_selected->ReadyHere(nowNs); }
    bool Hung() const { return m_selected->m_hung; }
    // When the part becomes ready; only meaningful when not hung.
    u64 ReadyAtNs() const { return m_selected->m_busyUntilNs; }
    u8 Status(u64 nowNs) const { return m_selected->StatusHere(nowNs); }
    const Timing& GetTiming() const { return m_timing; }

    // ---- contents ----
    bool PageErased(u32 page) const { return !m_pages[page]; }
    // The page as stored (all ones when erased), without read faults.
    void PageRead(u32 page, u8* destination) const;
    // Stores a page as it is (for loading a saved device); null erases it.
    void PageLoad(u32 page, const u8* source);
    u32 ProgramCount(u32 page) const { return m_programCount[page]; }
    u32 StoredPages() const { return m_storedPages; }

    // Device contents as the job host saves them: every page that holds
    // something other than all ones. Load answers false for a broken file.
    void Save(std::ostream& out) const;
    bool Load(std::istream& in);

    // ---- what happened ----
    struct Counters {
        u64 programs = 0;
        u64 erases = 0;
        u64 pageReads = 0;
        u64 resets = 0;
        u64 ignoredWhileBusy = 0;  // commands a busy part did not take
        u64 readsWhileBusy = 0;    // data read before the part was ready
        u64 protectedRejects = 0;  // program or erase refused by write protect
    };
    const Counters& Stats() const { return m_stats; }
    // Pages programmed more often since their erase than the part allows,
    // in the order the violations happened (one entry per offending program).
    const std::vector<u32>& PartialProgramViolations() const { return m_violations; }

private:
    enum class State {
        kIdle,
        kReadAddress,
        kReadOutput,
        kIdAddress,
        kIdOutput,
        kProgramAddress,
        kProgramData,
        kEraseAddress,
        kStatusOutput,
    };

    u32 BytesPerWord() const { return m_wordWide ? 2 : 1; }
    u16 OutputWord(u64 nowNs);
    bool ReadyHere(u64 nowNs) const { return !m_hung && nowNs >= m_busyUntilNs; }
    u8 StatusHere(u64 nowNs) const;
    // The stored page, as this device alone holds it, to change in place.
    u8* PageStorage(u32 page);
    void ReleasePage(u32 page);
    // OTP mode: the entry commands seen so far; true when `command` was one.
    bool TakeOtpEntry(u8 command);
    bool OtpRowValid(u32 row) const { return row < m_otpPages.size(); }
    bool OtpCommand(u8 command, u64 nowNs);
    void StartOtpRead(u64 nowNs);
    void StartOtpProgram(u64 nowNs);
    void StartRead(u64 nowNs);
    bool ProgramAccepted();
    void StartOutput(u64 nowNs, u64 readNs);
    void StartProgram(u64 nowNs);
    void StartErase(u64 nowNs);
    void Reset(u64 nowNs);
    void BecomeBusy(u64 nowNs, u64 durationNs, Hang operation);
    u32 AddressedColumn() const { return u32(m_address[0]) | u32(m_address[1] & 0x0F) << 8; }
    u32 AddressedRow() const { return (u32(m_address[2]) | u32(m_address[3]) << 8) % kPages; }

    Timing m_timing;
    std::vector<u8> m_id = DefaultId();
    std::set<u32> m_factoryBad;
    FactoryBadErase m_factoryBadErase = FactoryBadErase::kClearsMark;
    std::set<u32> m_failProgram;
    std::set<u32> m_failErase;
    std::vector<Fault> m_flips;
    u8 m_hangMask = kHangNone;

    bool m_powered = false;
    bool m_writeProtected = false;
    bool m_hung = false;
    u64 m_busyUntilNs = 0;
    bool m_lastFailed = false;

    State m_state = State::kIdle;
    u8 m_address[5] = {};
    u32 m_addressCount = 0;
    u32 m_column = 0;
    u32 m_idIndex = 0;
    bool m_pageRegisterValid = false;
    u8 m_pageRegister[kPageBytes];

    std::shared_ptr<PageStore> m_store;
    std::vector<const u8*> m_pages;  // null: erased
    std::vector<u8> m_programCount;
    u32 m_storedPages = 0;

    bool m_wordWide = false;
    bool m_hasOtp = false;
    OtpArea m_otp;
    std::vector<std::vector<u8>> m_otpPages;
    u32 m_otpEntrySeen = 0;
    bool m_otpMode = false;

    std::vector<std::unique_ptr<NandDevice>> m_dies;  // dies 1 and up
    std::vector<u32> m_diePins;
    std::vector<int> m_diePinLevels;  // unknown pins count as high
    NandDevice* m_selected = this;
    u32 m_selectedDie = 0;

    Counters m_stats;
    std::vector<u32> m_violations;
};

}  // namespace sim
