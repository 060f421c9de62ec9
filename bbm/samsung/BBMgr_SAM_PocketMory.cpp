#include "BBMgr_SAM_PocketMory.h"

#include <cstdio>
#include <cstring>

#include "BchEncoder.h"
#include "ByteOrder.h"
#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_SAM_PocketMory, "Samsung PocketMory Filesystem", 111, BBMgr_SAMSUNG_Pocketmory)

namespace {

// The 53-bit code: (x + 1) times the t = 4 BCH generator over GF(2^13).
constexpr BchTables<1> kPocketMoryCode = MakeBchTables<1>(BchGenerator::FromHex("3CF650C4FC8BFD"));
static_assert(kPocketMoryCode.degree == 53, "53 parity bits");

constexpr u32 kCodeBytes = 7;
constexpr u32 kSectorBytes = 512;
constexpr u32 kFlagsPage = 126;
constexpr u32 kMaxListEntries = 800;
constexpr u32 kMaxPartition5Blocks = 8;
constexpr u32 kFlagBytes = 4;
constexpr u32 kMaxDeviceBlocks = 16384;  // the group map's 256 bytes cover 16,384 blocks
constexpr u32 kUnmapped = 0xFFFFFFFFu;

// Context record offsets.
constexpr u32 kCtxBank = 0, kCtxFirstBlocks = 4, kCtxZero134 = 134, kCtxAllOnes = 136, kCtxSelector = 140,
              kCtxCount = 144, kCtxZero146 = 146, kCtxZero148 = 148, kCtxPlaneCount = 150, kCtxList = 152,
              kCtxGroupMap = 1752, kCtxFlags = 2008;
constexpr u32 kFirstBlockEntries = 65, kFirstBlocksUsed = 10, kGroupMapBytes = 256;

// Spare layout of a page built here, by main-area size.
struct SpareForm {
    u32 sectors;  // 512-byte sectors with a code each
    u32 codesAt;  // first sector code; each takes 8 bytes
    u32 tailAt;   // code of spare bytes 4 .. tailAt - 1, then its copy
};

}  // namespace

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory() { dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n"); }

// ---------------------------------------------------------------- settings

void BBMgr_SAMSUNG_Pocketmory::Initialize() {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory::Initialize\n");
    BadBlockMgr::Initialize();
    ReadSettings();
    CheckLayout();
    SetBlockFlags();
    AllocateBuffers();
}

u32 BBMgr_SAMSUNG_Pocketmory::Planes() const { return (m_dwPartOption[0] & 0x000F0000u) ? 2 : 1; }

void BBMgr_SAMSUNG_Pocketmory::ReadSettings() {
    char name[40];
    for (u32 k = 1; k <= kPartitions; ++k) {
        std::snprintf(name, sizeof name, "PocketMory %u Start", unsigned(k));
        SFValueGetPrivate(name, &m_dwPartStart[k - 1], __LINE__, kFile);
        std::snprintf(name, sizeof name, "PocketMory %u End", unsigned(k));
        SFValueGetPrivate(name, &m_dwPartEnd[k - 1], __LINE__, kFile);
        std::snprintf(name, sizeof name, "PocketMory %u Length", unsigned(k));
        SFValueGetPrivate(name, &m_dwPartLength[k - 1], __LINE__, kFile);
        std::snprintf(name, sizeof name, "PocketMory %u Option", unsigned(k));
        SFValueGetPrivate(name, &m_dwPartOption[k - 1], __LINE__, kFile);
        if (E(k) > m_dev_blocks && E(k) != 0xFFFFFFFFu)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Partition End Address exceeds device size.");
    }
    const u32 option = m_dwPartOption[0];
    m_dwTotBankNum = ((option & 0x0F000000u) ? 2 : 1) * ((option & 0xF0000000u) ? 2 : 1);
    dbgprintf("m_dwTotBankNum = %d\n", int(m_dwTotBankNum));
    for (u32 j = 0; j < m_dwTotBankNum; ++j) {
        m_dwBankLogStart[j] = j * (E(7) + 1);
        m_dwBankPhyStart[j] = j * (m_dev_blocks / m_dwTotBankNum);
    }
    m_dwPad[0] = S(1);
    for (u32 k = 2; k <= 6; ++k) m_dwPad[k - 1] = S(k) - (S(k - 1) + L(k - 1));
    m_dwPad[6] = E(7) - (S(7) + L(7)) + 1;
}

void BBMgr_SAMSUNG_Pocketmory::CheckLayout() {
    // The partitions size every loop and index of the maps, flags and
    // context lists: each must hold its data, follow the one before it and
    // lie inside a bank, so that no walk can wrap or leave its buffer.
    bool fits = m_dev_blocks <= kMaxDeviceBlocks && m_img_blocks <= m_dev_blocks;
    for (u32 k = 1; k <= kPartitions && fits; ++k) {
        fits = S(k) <= E(k) && u64(S(k)) + L(k) <= u64(E(k)) + 1;
        if (k > 1) fits = fits && E(k - 1) < S(k);
    }
    fits = fits && (u64(E(7)) + 1) * m_dwTotBankNum <= m_dev_blocks && E(7) + 1 <= m_dev_blocks / m_dwTotBankNum;
    fits = fits && S(6) - S(5) <= kMaxPartition5Blocks && S(7) - S(6) <= kMaxListEntries;
    if (!fits) ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "PocketMory partitions do not fit the device.");
    // The spare layout of the pages built here.
    const u32 main = m_main_bytes;
    if ((main == 2048 && m_spare_bytes < 64) || (main == 4096 && m_spare_bytes < 104))
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Not defined spare area.");
}

void BBMgr_SAMSUNG_Pocketmory::SetBlockFlags() {
    for (u32 k = kPartitions; k >= 1; --k) {
        for (u32 j = 0; j < m_dwTotBankNum; ++j) {
            const u32 base = m_dwBankLogStart[j];
            dbgprintf("bank %d, start %d, pad[%d] = %d\n", int(j), int(base), int(k - 1), int(m_dwPad[k - 1]));
            const u32 first = k <= 6 ? S(k) - m_dwPad[k - 1] : S(7) + L(7);
            const u32 last = k <= 6 ? S(k) : E(7) + 1;  // exclusive
            for (u32 b = first; b < last; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, base + b, 0);
            m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, base + S(5), 1);
        }
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, 0, 1);
    }
    m_api_p->CommitBlockFlags();
}

void BBMgr_SAMSUNG_Pocketmory::AllocateBuffers() {
    static constexpr const char* kFailed = "Allocation of PocketMory buffer failed.";
    const u32 contextBytes = m_dwTotBankNum * kContextBytes;
    m_dwBlockMap.Allocate(*m_api_p, m_dev_blocks, BB_HERE, kFailed);
    m_PageBuf.Allocate(*m_api_p, m_page_bytes, BB_HERE, kFailed);
    m_pVFLCxt.Allocate(*m_api_p, contextBytes, BB_HERE, kFailed);
    m_BlankPage.Allocate(*m_api_p, m_page_bytes, BB_HERE, kFailed);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::memset(m_dwBlockMap[s], 0xFF, 4 * m_dev_blocks);
        std::memset(m_PageBuf[s], 0xFF, m_page_bytes);
        std::memset(m_pVFLCxt[s], 0xFF, contextBytes);
    }
    std::memset(m_BlankPage, 0xFF, m_page_bytes);
}

// ---------------------------------------------------------------- contexts

u32 BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(u32 block, int s) const {
    return ListedInRange(s, block, block) ? 0 : 1;
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs() {
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 j = 0; j < m_dwTotBankNum; ++j) MakeContext(s, j);
}

void BBMgr_SAMSUNG_Pocketmory::MakeContext(int s, u32 bank) {
    using namespace ByteOrder;
    u8* c = Context(s, bank);
    const u32 a = Planes();
    PutLe32(c + kCtxBank, bank);
    for (u32 i = 0; i < kFirstBlockEntries; ++i)
        PutLe16(c + kCtxFirstBlocks + 2 * i, i < kFirstBlocksUsed ? u16(S(7) / a + i) : 0xFFFF);
    std::memset(c + kCtxGroupMap, 0xFF, kGroupMapBytes);
    std::memset(c + kCtxList, 0, 2 * kMaxListEntries);
    PutLe16(c + kCtxZero134, 0);
    PutLe32(c + kCtxAllOnes, 0xFFFFFFFFu);
    PutLe32(c + kCtxSelector, 3);
    PutLe16(c + kCtxCount, 0);
    PutLe16(c + kCtxZero146, 0);
    PutLe16(c + kCtxZero148, 0);
    PutLe16(c + kCtxPlaneCount, 0);

    u32 found = 0;
    // Status of the reserved area's blocks; the list below overwrites its head.
    for (u32 x = S(6); x < S(7); ++x) {
        const bool bad = Listed(s, bank, x);
        PutLe16(c + kCtxList + 2 * (x - S(6)), bad ? 0xFFFF : 0);
        if (bad) ++found;
    }
    u32 listed = 0;
    auto addRun = [&](u32 from, u32 to) {
        for (u32 x = from; x < to; ++x) {
            if (!Listed(s, bank, x)) continue;
            if (listed < kMaxListEntries) PutLe16(c + kCtxList + 2 * listed, u16(x));
            ++listed;
            c[kCtxGroupMap + x / 64] &= u8(~(0x80u >> ((x / 8) % 8)));
        }
    };
    addRun(S(4), S(5));
    addRun(S(7), m_dev_blocks);
    found += listed;
    // Partition 5's flag bytes. With one plane two blocks share a byte and
    // the later one's value stays (see ContextBlockOfFlag).
    for (u32 m = S(5); m < S(6); m += a) {
        const bool bad = Listed(s, bank, m);
        if (bad) ++found;
        c[kCtxFlags + (m - S(5)) / 2] = bad ? 1 : 0;
    }
    PutLe16(c + kCtxCount, u16(found));
    PutLe16(c + kCtxPlaneCount, u16(a == 2 ? (found + 1) / 2 : found));
}

u32 BBMgr_SAMSUNG_Pocketmory::FirstGoodFlag(int s, u32 bank) const {
    for (u32 i = 0; i < kFlagBytes; ++i)
        if (Context(s, bank)[kCtxFlags + i] == 0) return i;
    return kFlagBytes;
}

// ---------------------------------------------------------------- maps

bool BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noSocketLeft = false;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        for (u32 j = 0; j < m_dwTotBankNum; ++j) {
            if (!ListedInRange(s, m_dwBankPhyStart[j], m_dwBankPhyStart[j])) continue;
            EventLogPostf("System block is bad, %d bad block in socket %d \n", int(m_dwBankPhyStart[j]),
                          int(SocketNumChange(u32(s) + 1)));
            FailSocket(s, noSocketLeft);
        }
    if (noSocketLeft) return true;
    // The map's own socket failures do not stop the power-up.
    MapBlocks();
    return false;
}

void BBMgr_SAMSUNG_Pocketmory::FailSocket(int s, bool& noSocketLeft) {
    if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) noSocketLeft = true;
}

void BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
    MakeVFLCxtLs();
    for (int s = 0; s < MAX_SOCKETS; ++s) MapSocket(s, m_noSocketLeft);
}

bool BBMgr_SAMSUNG_Pocketmory::MapSocket(int s, bool& noSocketLeft) {
    u32* map = m_dwBlockMap[s];
    const u32 bankBlocks = m_dev_blocks / m_dwTotBankNum;
    for (u32 j = 0; j < m_dwTotBankNum; ++j)
        for (u32 k = 0; k < bankBlocks; ++k) map[m_dwBankLogStart[j] + k] = m_dwBankPhyStart[j] + k;
    const int dut = int(SocketNumChange(u32(s) + 1));
    bool good = true;
    if (E(2) - S(2) - L(2) + 1 < ListedInRange(s, S(2), E(2))) {
        EventLogPostf("Not enough blocks in TOC on DUT%d \n", dut);
        FailSocket(s, noSocketLeft);
        good = false;
    }
    const u32 replaced = ListedInRange(s, S(4), E(4)) + ListedInRange(s, S(7), E(7));
    for (u32 j = 0; j < m_dwTotBankNum; ++j)
        if (E(6) - S(6) < replaced) {
            EventLogPostf("Not enough blocks in VFS reserved area on DUT%d \n", dut);
            FailSocket(s, noSocketLeft);
            good = false;
        }
    for (u32 j = 0; j < m_dwTotBankNum; ++j) {
        u32 m = S(2);
        while (m < E(2) && Listed(s, j, m)) ++m;
        map[m_dwBankLogStart[j] + S(2)] = m_dwBankPhyStart[j] + m;
    }
    if (good && !MapPairs(s)) {
        EventLogPostf("Not enough blocks in partition 3 on DUT%d \n", dut);
        FailSocket(s, noSocketLeft);
        good = false;
    }
    const bool replacedGood = MapReplaced(s, 4) && MapReplaced(s, 7);
    if (good && !replacedGood) {
        EventLogPostf("Not enough blocks in VFS reserved area on DUT%d \n", dut);
        FailSocket(s, noSocketLeft);
        good = false;
    }
    if (good) good = KeepsOffBadBlocks(s, noSocketLeft);
    for (u32 j = 0; j < m_dwTotBankNum && good; ++j)
        if (!MapContextBlock(s, j)) {
            EventLogPostf("No good block for the VFL context in bank %d on DUT%d \n", int(j), dut);
            FailSocket(s, noSocketLeft);
            good = false;
        }
    return good;
}

bool BBMgr_SAMSUNG_Pocketmory::IsPad(u32 relative) const {
    if (relative < S(1)) return relative != 0;
    for (u32 k = 2; k <= 6; ++k)
        if (relative >= S(k - 1) + L(k - 1) && relative < S(k)) return relative != S(5);
    return relative >= S(7) + L(7) && relative <= E(7);
}

bool BBMgr_SAMSUNG_Pocketmory::KeepsOffBadBlocks(int s, bool& noSocketLeft) {
    // Partitions 1, 5 and 6 keep their blocks in place: a bad block there
    // has no replacement, and the socket cannot take the image without
    // programming it.
    const u32* map = m_dwBlockMap[s];
    for (u32 j = 0; j < m_dwTotBankNum; ++j)
        for (u32 r = 0; r <= E(7); ++r) {
            const u32 logical = m_dwBankLogStart[j] + r;
            // The reserved area's own bad blocks are the context's business.
            const bool reserved = r >= S(6) && r < S(7);
            if (logical >= m_img_blocks || IsPad(r) || r == S(5) || reserved) continue;
            if (!m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, logical)) continue;  // the job leaves it alone
            if (!ListedInRange(s, map[logical], map[logical])) continue;
            EventLogPostf("Bad block %d has no replacement on DUT%d \n", int(map[logical]),
                          int(SocketNumChange(u32(s) + 1)));
            FailSocket(s, noSocketLeft);
            return false;
        }
    return true;
}

bool BBMgr_SAMSUNG_Pocketmory::MapPairs(int s) {
    // Bank 0 only. The pairs stay inside the partition, and a partition that
    // cannot hold its data in good pairs fails the socket rather than leave
    // data on the identity blocks.
    u32* map = m_dwBlockMap[s];
    const u32 end = S(3) + L(3);
    u32 next = S(3);
    for (u32 m = S(3); next < end && m + 1 <= E(3); m += 2) {
        if (ListedInRange(s, m, m + 1)) continue;
        map[next] = m;
        map[next + 1] = m + 1;
        next += 2;
    }
    return next >= end;
}

bool BBMgr_SAMSUNG_Pocketmory::MapReplaced(int s, u32 k) {
    u32* map = m_dwBlockMap[s];
    bool good = true;
    for (u32 m = S(k); m <= S(k) + L(k); m += 2)
        for (u32 j = 0; j < m_dwTotBankNum; ++j)
            for (u32 b = m; b <= m + 1 && b <= E(k); ++b) {
                u32 d = m_dwBankPhyStart[j] + b;
                if (Listed(s, j, b)) {
                    const u8* list = Context(s, j) + kCtxList;
                    u32 i = 0;
                    while (i < kMaxListEntries && ByteOrder::GetLe16(list + 2 * i) != b) ++i;
                    // The device finds the replacement by its list index: a
                    // block without an entry, or an index whose block is past
                    // the reserved area or bad, has no good replacement. That
                    // matters only where the job programs the block.
                    const bool usable = i < kMaxListEntries && S(6) + i <= E(6) && !Listed(s, j, S(6) + i);
                    if (usable)
                        d = m_dwBankPhyStart[j] + S(6) + i;
                    else if (m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, m_dwBankLogStart[j] + b))
                        good = false;
                }
                map[m_dwBankLogStart[j] + b] = d;
            }
    return good;
}

// The first block of the byte's pair; with one plane the byte holds the
// later block's flag, so a bad first block gives way to that later one.
u32 BBMgr_SAMSUNG_Pocketmory::ContextBlockOfFlag(int s, u32 bank, u32 byte) const {
    const u32 first = S(5) + 2 * byte;
    return Planes() == 1 && first + 1 < S(6) && Listed(s, bank, first) ? first + 1 : first;
}

bool BBMgr_SAMSUNG_Pocketmory::MapContextBlock(int s, u32 bank) {
    // The context goes to the pair of the first partition-5 flag byte that
    // is 0; the selector tells the device which byte that was.
    const u32 a = FirstGoodFlag(s, bank);
    u32 block = S(5);
    if (a < kFlagBytes) {
        ByteOrder::PutLe32(Context(s, bank) + kCtxSelector, (a + 3) % 4);
        block = ContextBlockOfFlag(s, bank, a);
    }
    m_dwBlockMap[s][m_dwBankLogStart[bank] + S(5)] = m_dwBankPhyStart[bank] + block;
    return !Listed(s, bank, block);
}

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        physical[s] = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : kUnmapped;
        // A logical block past the banks' layout has no device block.
        if (physical[s] >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    }
}

u32 BBMgr_SAMSUNG_Pocketmory::NumBlocksProgGet() { return m_img_blocks; }

u32 BBMgr_SAMSUNG_Pocketmory::NumBlocksReadGet() { return m_img_blocks; }

// ---------------------------------------------------------------- pages

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                           ImagePageInfo& window) {
    mode = DATA_MODE_SHARED;
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    for (u32 j = 0; j < m_dwTotBankNum; ++j) {
        const bool flags = block == m_dwBankLogStart[j] && page == kFlagsPage;
        const bool context = block == m_dwBankLogStart[j] + S(5) && page == 0;
        if (!flags && !context) continue;
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            if (flags)
                BuildFlagsPage(s, j);
            else
                BuildContextPage(s, j);
            data[s] = m_PageBuf[s];
        }
    }
    if (mode == DATA_MODE_SHARED && data[0] && std::memcmp(data[0], m_BlankPage, m_page_bytes) == 0) data[0] = nullptr;
    if (mode == DATA_MODE_SHARED && data[0]) LeaveOutBadBlocks(block, mode, data);
}

void BBMgr_SAMSUNG_Pocketmory::LeaveOutBadBlocks(u32 block, DATA_MODE_E& mode, u8* data[MAX_SOCKETS]) {
    // A reserved-area block keeps its place even when bad (the context marks
    // it): its image page is left out on that socket, never programmed there.
    if (block >= m_dev_blocks) return;
    bool any = false;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        any = any || (m_dwBlockMap[s] && ListedInRange(s, m_dwBlockMap[s][block], m_dwBlockMap[s][block]));
    if (!any) return;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 1; s < MAX_SOCKETS; ++s) data[s] = data[0];
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (m_dwBlockMap[s] && ListedInRange(s, m_dwBlockMap[s][block], m_dwBlockMap[s][block])) data[s] = nullptr;
}

void BBMgr_SAMSUNG_Pocketmory::BuildFlagsPage(int s, u32 bank) {
    u8* page = m_PageBuf[s];
    std::memset(page, 0xFF, m_page_bytes);
    std::memcpy(page, Context(s, bank) + kCtxFlags, kFlagBytes);
    MakeSpareData(page, page + m_main_bytes, 0);
}

void BBMgr_SAMSUNG_Pocketmory::BuildContextPage(int s, u32 bank) {
    u8* page = m_PageBuf[s];
    std::memset(page, 0xFF, m_page_bytes);
    std::memset(page, 0x00, m_main_bytes);
    std::memcpy(page, Context(s, bank), kContextBytes);
    MakeSpareData(page, page + m_main_bytes, 1);
}

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(const u8* main, u8* spare, u8 flag) {
    const u32 mainBytes = m_page_size * m_dev_word_size;
    SpareForm form;
    if (mainBytes == 2048)
        form = {4, 16, 48};
    else if (mainBytes == 4096)
        form = {8, 24, 88};
    else {
        const u8 marks[4] = {0xFF, 0x00, 0xFF, 0xFF};
        std::memcpy(spare, marks, sizeof marks);
        return;
    }
    std::memset(spare, 0xFF, form.codesAt);
    spare[1] = 0x00;
    spare[8] = flag ? 0x00 : 0xFF;
    for (u32 k = 0; k < form.sectors; ++k) {
        u8* at = spare + form.codesAt + 8 * k;
        enc_reg(kSectorBytes, main + kSectorBytes * k, at);
        at[kCodeBytes] = 0x00;
    }
    // The codes themselves are covered by a code over spare bytes 4 on.
    u8 scratch[kSectorBytes];
    std::memset(scratch, 0xFF, sizeof scratch);
    std::memcpy(scratch, spare + 4, form.tailAt - 4);
    u8* tail = spare + form.tailAt;
    enc_reg(kSectorBytes, scratch, tail);
    tail[kCodeBytes] = 0x00;
    std::memcpy(tail + 8, tail, 8);
}

void BBMgr_SAMSUNG_Pocketmory::enc_reg(int length, const u8* data, u8* out) {
    BchEncoder::Encode(kPocketMoryCode, data, length > 0 ? u32(length) : 0, out);
}
