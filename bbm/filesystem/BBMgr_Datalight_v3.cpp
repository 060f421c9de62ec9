/*
 * Replaces bad device blocks from a reserved area at the top of the device and records the
 * replacements in a block map, stored twice in a pair of header blocks. Initialize sizes the
 * areas, allocates the buffers and selects the header blocks. Once the bad blocks are read,
 * BMPBufferGenerate builds the map of each socket, leaves each replacement in the aux field of the
 * bad-block list and writes both header copies. BlockNumTranslate and PageDataGet then work from
 * that state, so their header and replacement answers hold only after the maps are built.
 */
#include "BBMgr_Datalight_v3.h"

#include <cstdio>
#include <cstring>

#include "FFX3BlockMapPage.h"
#include "FlashFxHammingEcc.h"
#include "ose.h"

BB_SCHEME(BBMgr_Datalight_v3, "Datalight FlashFX Pro 3.0", 76, BBMgrDatalight_v3)

namespace {

constexpr const char* kNoMemory = "Malloc is not successful.";

constexpr u32 kReservedPer1024 = 24;
constexpr u32 kHeaderBlocks = 2;
constexpr u32 kSpecialMarkCodes = 9;
constexpr u8 kHeaderFill = 0x50;  // + 2 socket + copy, until the page is built

}  // namespace

BBMgrDatalight_v3::BBMgrDatalight_v3(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BadBlockMgr(params, markOffset), m_LastDevBlock(params.dev_blocks - 1) {}

BBMgrDatalight_v3::~BBMgrDatalight_v3() { dbgprintf("BBMgrDatalight_v3: dtor\n"); }

u32 BBMgrDatalight_v3::DclEccGenerate(const u8* data, u32 count) { return ::DclEccGenerate(data, count); }

void BBMgrDatalight_v3::InsertParityBit(u16& value, int odd, int position) {
    if (position < 0 || position > 15) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "parity bit location invalid");
    // Only the value 1 asks for odd parity; any other value of odd is passed on as false.
    value = u16(FFX3BlockMapPage::WithParityBit(value, 16, u32(position), odd == 1));
}

void BBMgrDatalight_v3::InsertParityBit(u32& value, int odd, int position) {
    if (position < 0 || position > 31) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "parity bit location invalid");
    value = FFX3BlockMapPage::WithParityBit(value, 32, u32(position), odd == 1);
}

void BBMgrDatalight_v3::Initialize() {
    // A 2048-block device reserves 2048 * 24 / 1024 = 48 blocks. The shift drops the fraction, so
    // fewer than 43 blocks would reserve none.
    const u32 reserved = (m_dev_blocks * kReservedPer1024) >> 10;
    m_blk_bad_max = reserved;
    BadBlockMgr::Initialize();
    // With the counts at zero, BlockNumTranslate finds no list entries until the bad blocks have
    // been read.
    for (u32& listed : m_bb_listed) listed = 0;

    SizeAreas(reserved, BB_HERE);
    AllocHeaderBuffers();
    SelectHeaderBlocks();

    const u32 pageWords = m_page_size + (m_prog_spare_area ? m_spare_size : 0);
    // The cast comes first so that the whole product is computed in 64 bits.
    const unsigned long long userBytes =
        (unsigned long long)pageWords * m_dev_word_size * m_BMPIndex * m_pages_per_blk;
    EventLogPostf("Max user data size = %llu bytes", userBytes);
}

void BBMgrDatalight_v3::SizeAreas(u32 reservedBlocks, SourcePlace place) {
    m_RBASize = reservedBlocks;
    m_UBASize = m_dev_blocks - m_RBASize;
    m_UBAStart = 0;
    CheckLayout(place);
    // CheckLayout has to run before this: it refuses an image smaller than the part subtracted
    // here, which would wrap. A 1024-block image with 24 reserved blocks and start 0 gives index
    // 1000, so blocks 0 to 999 hold user data, and 1000 and 1001 are the header copies.
    m_BMPIndex = m_UBASize > m_UBAStart ? m_img_blocks - (m_RBASize + m_UBAStart) : m_img_blocks - m_UBAStart;
}

void BBMgrDatalight_v3::AllocHeaderBuffers() {
    m_PageBufBytes = m_page_bytes;
    for (u32 j = 0; j < 2; ++j) {
        m_BMPBuf[j].Allocate(*m_api_p, m_PageBufBytes, BB_HERE, kNoMemory);
        for (u32 s = 0; s < MAX_SOCKETS; ++s) std::memset(m_BMPBuf[j][s], u8(kHeaderFill + 2 * s + j), m_PageBufBytes);
    }
    m_BlankPage.Allocate(*m_api_p, m_PageBufBytes, BB_HERE, kNoMemory);
    std::memset(m_BlankPage, 0xFF, m_PageBufBytes);
    // A mark list built by an earlier Initialize is kept.
    if (!m_SpecialBBMark && HasSpecialBBmark()) BuildSpecialMarks();
}

void BBMgrDatalight_v3::SelectHeaderBlocks() {
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_BMPIndex, 1);
    m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_BMPIndex + 1, 1);
    m_api_p->CommitBlockFlags();
}

// The checks of the areas, then what this device must hold for the map to
// be built at all: a header pair inside the reserved area, and an image that
// reaches past the reserved-area-sized part it gives up to the headers. A
// map with fewer entries than reserved blocks is served: it describes the
// top blocks its entries reach.
void BBMgrDatalight_v3::CheckLayout(SourcePlace place) {
    if (m_img_blocks > m_dev_blocks) ErrorRaise(ERR_SETTINGS, place.line, place.file, "Image blks exceed device blks");
    if (m_UBAStart >= m_dev_blocks) ErrorRaise(ERR_SETTINGS, place.line, place.file, "UBA area exceeds device size.");
    if (m_UBASize + m_RBASize > m_dev_blocks)
        ErrorRaise(ERR_SETTINGS, place.line, place.file, "RBA area exceeds device size.");
    if (m_UBASize <= m_UBAStart && m_UBAStart <= m_UBASize + m_RBASize)
        ErrorRaise(ERR_SETTINGS, place.line, place.file, "UBA start block is in RBA area.");
    if (m_RBASize < MinReservedBlocks())
        ErrorRaisef(ERR_LAYOUT, place.line, place.file, "RBA area of %u blocks holds no header pair", m_RBASize);
    if (m_img_blocks < m_RBASize + m_UBAStart)
        ErrorRaisef(ERR_LAYOUT, place.line, place.file, "Image of %u blks is smaller than the RBA area", m_img_blocks);
}

// Spare byte 0 and 2 must be erased (their low bytes carry the marks); the
// list ends after six codes.
void BBMgrDatalight_v3::BuildSpecialMarks() {
    m_SpecialBBMark.Allocate(*m_api_p, kSpecialMarkCodes, BB_HERE, kNoMemory);
    for (u32 k = 0; k < kSpecialMarkCodes; ++k) m_SpecialBBMark[k] = SpecialBBmarkCodes::IGNORE;
    m_SpecialBBMark[0] = SpecialBBmarkCodes::LOW_BYTE_ERASED;
    m_SpecialBBMark[2] = SpecialBBmarkCodes::LOW_BYTE_ERASED;
    m_SpecialBBMark[6] = SpecialBBmarkCodes::END;
}

bool BBMgrDatalight_v3::HasSpecialBBmark() { return m_dev_word_size == 2; }

u16* BBMgrDatalight_v3::GetSpecialBBmark() { return m_SpecialBBMark; }

void BBMgrDatalight_v3::NewImageDataNotify() {}

u32 BBMgrDatalight_v3::NumBlocksProgGet() { return m_BMPIndex + kHeaderBlocks; }

// Reading ends before the header blocks, which programming includes.
u32 BBMgrDatalight_v3::NumBlocksReadGet() { return m_BMPIndex; }

u32 BBMgrDatalight_v3::NumWordsProgPerPageGet(u32 block, u32 page) {
    (void)page;
    // A header block gets its spare area even when the job leaves spare areas out.
    return m_page_size + ((m_prog_spare_area || IsHeaderBlock(block)) ? m_spare_size : 0);
}

u32 BBMgrDatalight_v3::NumWordsReadPerPageGet(u32 block, u32 page) {
    (void)block;
    (void)page;
    return m_page_size + (m_prog_spare_area ? m_spare_size : 0);
}

u32 BBMgrDatalight_v3::HeaderCopy(u32 block, SourcePlace place) {
    // A block below m_BMPIndex wraps to a large unsigned value, so the single comparison refuses
    // blocks on either side of the pair.
    const u32 copy = block - m_BMPIndex;
    if (copy >= kHeaderBlocks) ErrorRaise(ERR_ASSERT, place.line, place.file, "assert failed: bmp_copy<2 && bmp_copy>=0");
    return copy;
}

void BBMgrDatalight_v3::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                    ImagePageInfo& window) {
    if (!IsHeaderBlock(block)) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    // Only page 0 of a header block differs between sockets; its other pages share one page of
    // 0xFF.
    if (page == 0) {
        const u32 copy = HeaderCopy(block, BB_HERE);
        mode = DATA_MODE_PER_SOCKET;
        for (u32 s = 0; s < MAX_SOCKETS; ++s) data[s] = m_BMPBuf[copy][s];
        return;
    }
    mode = DATA_MODE_SHARED;
    for (u32 s = 0; s < MAX_SOCKETS; ++s) data[s] = m_BlankPage;
}

void BBMgrDatalight_v3::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    if (logical == m_BMPIndex || logical == m_BMPIndex + 1) {
        // The two copies lie on adjacent device blocks, with copy 0 on the lower one, m_BMPBlock.
        // Without a pair that value means nothing, hence the fault test.
        for (u32 s = 0; s < MAX_SOCKETS; ++s)
            physical[s] = m_MapFault[s] == kNoHeaderPair ? kNoBlock : m_BMPBlock[s] + (logical - m_BMPIndex);
        return;
    }
    u32 device = logical + m_UBAStart;
    // A position at or past m_UBASize steps over the reserved area: with 1000 user and 24 reserved
    // blocks, 1000 becomes 1024.
    if (m_UBAStart <= m_UBASize && device >= m_UBASize) device += m_RBASize;
    for (u32 s = 0; s < MAX_SOCKETS; ++s) {
        physical[s] = device;
        for (u32 i = 0; i < m_bb_listed[s]; ++i)
            if (m_bb_table[s][i].blk_num == device) {
                // For a bad block below the reserved area, BlockMapGenerate left the replacement
                // in aux, or kNoBlock when none was to be had.
                physical[s] = m_bb_table[s][i].aux;
                break;
            }
    }
}

bool BBMgrDatalight_v3::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return BMPBufferGenerate();
}

bool BBMgrDatalight_v3::FailSocket(int socket, const char* line) {
    m_api_p->EventLogPost(line);
    // The callers take a false answer to mean that no socket is left to serve.
    return m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << socket), 0, FAIL_DETAIL_SCHEME);
}

bool BBMgrDatalight_v3::BMPBufferGenerate() {
    const u32 entries = FFX3BlockMapPage::MapEntries(m_main_bytes);
    HostBuffer<u32> map;
    // One buffer serves the sockets in turn, because BlockMapGenerate resets every entry before it
    // uses them.
    map.Allocate(*m_api_p, entries, BB_HERE, kNoMemory);
    bool noSocketLeft = false;
    char line[96];
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        // Refilling removes the header left by the devices handled before.
        std::memset(m_BMPBuf[0][s], kHeaderFill + 2 * s, m_PageBufBytes);
        std::memset(m_BMPBuf[1][s], kHeaderFill + 2 * s + 1, m_PageBufBytes);
        const u32 listed = m_bb_listed[s];
        bool failed = false;
        // Two reserved blocks are kept for the header pair, so 24 reserved blocks serve at most 22
        // listed ones. Bad blocks inside the reserved area count as well, since each takes up a
        // place there.
        if (listed > m_RBASize - kHeaderBlocks) {
            std::snprintf(line, sizeof line, "Reserved block array too small, need:%u blocks on DUT%d \n", listed, s + 1);
            failed = true;
        } else if (listed > entries - kHeaderBlocks) {
            std::snprintf(line, sizeof line, "Map table is too small for %u blocks on DUT%d \n", listed, s + 1);
            failed = true;
        }
        if (failed && !FailSocket(s, line)) noSocketLeft = true;

        // BlockMapGenerate answers with the upper block of the pair; one less is the lower block,
        // which holds copy 0.
        m_BMPBlock[s] = BlockMapGenerate(s, map, true) - 1;
        // A socket the checks above let through can still lack a header
        // pair (reserved blocks bad in turns); it is not served either.
        if (m_MapFault[s] != kMapComplete && !failed) {
            if (m_MapFault[s] == kNoHeaderPair)
                std::snprintf(line, sizeof line, "No pair of good RBA blocks for the block map on DUT%d \n", s + 1);
            else
                std::snprintf(line, sizeof line, "Reserved block array too small, need:%u blocks on DUT%d \n", listed,
                              s + 1);
            if (!FailSocket(s, line)) noSocketLeft = true;
        }
        // The pages are written for a failed socket too, from whatever part of the map could be
        // built.
        WriteHeaderPages(s, map);
    }
    return noSocketLeft;
}

FFX3BlockMapPage::Fields BBMgrDatalight_v3::HeaderFields() const {
    return {m_UBASize, m_RBASize, m_main_bytes * m_pages_per_blk, m_main_bytes, m_spare_bytes, m_dev_word_size};
}

void BBMgrDatalight_v3::WriteHeaderPages(int socket, const u32* map) {
    const FFX3BlockMapPage::Fields fields = HeaderFields();
    // Both copies carry the same map and fields; only the copy number handed to Write differs.
    for (u32 copy = 0; copy < 2; ++copy) FFX3BlockMapPage::Write(m_BMPBuf[copy][socket], fields, map, copy);
}

// The map runs from the top of the device down: entry k is block
// m_LastDevBlock - k. The header pair and the replacements stay inside the
// reserved area; what does not fit there is recorded, never placed below it.
u32 BBMgrDatalight_v3::BlockMapGenerate(int socket, u32* map, bool fromTop) {
    const u32 entries = FFX3BlockMapPage::MapEntries(m_main_bytes);
    const u32 reservedFirst = m_dev_blocks - m_RBASize;
    BadBlkTable* list = m_bb_table[socket];
    const u32 listed = m_bb_listed[socket];
    for (u32 k = 0; k < entries; ++k) map[k] = FFX3BlockMapPage::kFree;
    m_MapFault[socket] = kMapComplete;

    // The walk starts at the end of the list and stops at the first block below the reserved area,
    // so it relies on the list being in ascending order.
    for (u32 i = listed; i-- > 0 && list[i].blk_num >= reservedFirst;) {
        if (list[i].blk_num > m_LastDevBlock) continue;  // not a block of this geometry
        const u32 index = m_LastDevBlock - list[i].blk_num;
        if (index < entries) map[index] = FFX3BlockMapPage::kBadReserved;
        EventLogPostf("RBA area bad blocks - Skt:%X Index:%X", socket, index);
    }

    // The header pair and the replacements go only where the map has an
    // entry for them.
    u32 result = m_LastDevBlock;
    bool paired = false;
    // The pair needs two adjacent free entries, and the highest such pair is taken. With 24
    // reserved blocks, i goes no further than 21, so the lowest reserved block is never part of
    // the pair.
    for (u32 i = 0; i + kHeaderBlocks < m_RBASize && i + 1 < entries; ++i)
        if (map[i] == FFX3BlockMapPage::kFree && map[i + 1] == FFX3BlockMapPage::kFree) {
            map[i] = map[i + 1] = FFX3BlockMapPage::kHeader;
            result = m_LastDevBlock - i;
            paired = true;
            break;
        }
    if (!paired) m_MapFault[socket] = kNoHeaderPair;

    // Starting at the top also uses good blocks above the pair. With last block 1023 and bad
    // blocks 5 and 1022, the pair takes 1021 and 1020, and block 5 is replaced by 1023; starting
    // below the pair would give it 1019.
    u32 candidate = fromTop ? m_LastDevBlock : result - kHeaderBlocks;
    for (u32 i = 0; i < listed; ++i) {
        const u32 bad = list[i].blk_num;
        // A bad block inside the reserved area gets no replacement; its entry was already marked
        // above, and its aux is left as it was.
        if (bad >= reservedFirst) continue;
        list[i].aux = kNoBlock;
        // The range tests come before the map access, so the map is never read past its last
        // entry.
        while (candidate >= reservedFirst && m_LastDevBlock - candidate < entries &&
               map[m_LastDevBlock - candidate] != FFX3BlockMapPage::kFree)
            --candidate;
        // Once the candidates run out, each remaining bad block ends here with aux at kNoBlock. An
        // earlier kNoHeaderPair is not overwritten, because BlockNumTranslate depends on it to
        // withhold the header blocks.
        if (candidate < reservedFirst || m_LastDevBlock - candidate >= entries) {
            if (m_MapFault[socket] == kMapComplete) m_MapFault[socket] = kReservedAreaFull;
            continue;
        }
        list[i].aux = candidate;
        // The entry of the replacement block, not that of the bad one, records the link: if 1023
        // replaces block 5 on a 1024-block device, entry 0 holds kReplaces combined with 5.
        map[m_LastDevBlock - candidate] = FFX3BlockMapPage::kReplaces | bad;
        --candidate;
    }
    return result;
}
