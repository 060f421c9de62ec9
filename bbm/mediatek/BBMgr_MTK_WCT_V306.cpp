/*
 * Fits the WCT base to a layout with a B-Image and rotated partitions. CheckCodeImages stores the
 * U-Image's index; the list and space layouts, the image record and HiddenFromLists all read it,
 * so until it has run they treat the U-Image as absent. PartitionMapped turns the finished maps,
 * and BuildExHeaderPage patches position fields socket by socket.
 */
#include "BBMgr_MTK_WCT_V306.h"

#include <cstring>

#include "ByteOrder.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_MTK_WCT_V306, "MTK WCT/SE2/CS5 Style V306", 185, BBMgr_MTK_WCT_V306)

BBMgr_MTK_WCT_V306::BBMgr_MTK_WCT_V306(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_MtkWctBase(params, markOffset) {
    m_UImageIdx = -1;
}

BBMgr_MTK_WCT_V306::~BBMgr_MTK_WCT_V306() = default;

SourcePlace BBMgr_MTK_WCT_V306::SchemePlace() const { return BB_HERE; }

void BBMgr_MTK_WCT_V306::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (!Fmd5() || !m_bFileSystem) return;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        // The records and their count are cleared together, so that a new device does not inherit
        // the replacements of the one before it.
        if (m_FSRemapRec[s]) std::memset(m_FSRemapRec[s], 0xFF, (m_blk_bad_max + 1) * sizeof(FSRemapRecord));
        m_FSRemapCount[s] = 0;
    }
}

void BBMgr_MTK_WCT_V306::CheckCodeImages() {
    if (FeatureMode() != 1) return;
    const u32 C = m_num_code_partitions;
    // The last code image is not looked at here: a B-Image there is what makes a U-Image at an
    // earlier index acceptable.
    for (u32 i = 0; i + 1 < C; ++i) {
        if (m_dwPartitionAttr[i] & ATTR_B_IMAGE) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "B-Image is not the last code image");
        if (!(m_dwPartitionAttr[i] & ATTR_U_IMAGE)) continue;
        if (!BImageLast()) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "U-Image is not the last code image");
        m_UImageIdx = s32(i);
    }
}

void BBMgr_MTK_WCT_V306::PartitionMapped(int socket, u32 p) {
    // A rotated partition: each block takes the next one's entry, the last
    // block the first one's.
    const u32 start = m_dwPartitionStartBlock[p], size = m_dwPartitionSize[p];
    if (!(m_dwPartitionAttr[p] & ATTR_ROTATED) || size < 2) return;
    u32* maps[] = {m_dwBlockMap[socket], m_MapTableIdx[socket]};
    for (u32* map : maps) {
        const u32 first = map[start];
        // The ranges overlap, hence memmove. Entries 10, 11, 12, 13 become 11, 12, 13, 10. Both
        // maps turn alike, so a block and its table index stay paired.
        std::memmove(map + start, map + start + 1, (size - 1) * sizeof(u32));
        map[start + size - 1] = first;
    }
}

u32 BBMgr_MTK_WCT_V306::TableAttributes() const {
    return FeatureMode() == 1 ? ATTR_MFLASH | ATTR_ROTATED : ATTR_MFLASH;
}

BBMgr_MTK_WCT_V306::ControlLayout BBMgr_MTK_WCT_V306::ListLayout() const {
    const u32 C = m_num_code_partitions;
    if (FeatureMode() == 3) return {1, C, C - 1};
    if (FeatureMode() == 2) return {2, C, C - 2};
    // A B-Image lowers the limit, and a U-Image below it takes one more off the count. C = 6 gives
    // {2, 6, 4} with neither and {2, 5, 2} with both.
    const u32 limit = BImageLast() ? C - 1 : C;
    return {2, limit, limit - 2 - (UImageBefore(limit) ? 1 : 0)};
}

BBMgr_MTK_WCT_V306::ControlLayout BBMgr_MTK_WCT_V306::SpaceLayout() const {
    const u32 C = m_num_code_partitions;
    if (FeatureMode() == 2) return {2, C, C - 2};
    const u32 limit = BImageLast() ? C - 1 : C;
    return {3, limit, limit - 3 - (UImageBefore(limit) ? 1 : 0)};
}

void BBMgr_MTK_WCT_V306::PutSpaceImageRecord(int socket, u8* record) const {
    const u32 C = m_num_code_partitions;
    // A range that is not written stays all ones. Each range is a first and an inclusive last
    // position.
    std::memset(record, 0xFF, 16);
    auto putRange = [&](u8* at, u32 p) {
        ByteOrder::PutLe32(at, Pos(socket, m_dwPartitionStartBlock[p]));
        ByteOrder::PutLe32(at + 4, Pos(socket, u64(m_dwPartitionStartBlock[p]) + m_dwPartitionSize[p] - 1));
    };
    if (UImageBefore(SpaceLayout().limit)) putRange(record, u32(m_UImageIdx));
    if (BImageLast()) putRange(record + 8, C - 1);
}

bool BBMgr_MTK_WCT_V306::BuildExHeaderPage(u32 page, const u8* image) {
    // Each header block keeps its own bytes: only the position fields are
    // patched, in whichever of the two pages they fall.
    const u32 first = m_ex_addr / M(), o = m_ex_addr % M();
    const u32 inFirst = o + kExHeaderBytes > M() ? M() - o : kExHeaderBytes;
    const bool continues = inFirst < kExHeaderBytes;
    if (page != first && !(continues && page == first + 1)) return false;
    CopyImagePage(image);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u8 header[kExHeaderBytes];
        // PatchExHeader works on a whole header, so this page's part is set into a zeroed one.
        // Only that part is copied back; fields in the other part are patched when the other page
        // is built.
        std::memset(header, 0, sizeof header);
        u8* const part = page == first ? m_PageBuf[s] + o : m_PageBuf[s];
        u8* const inHeader = page == first ? header : header + inFirst;
        const u32 length = page == first ? inFirst : kExHeaderBytes - inFirst;
        std::memcpy(inHeader, part, length);
        PatchExHeader(s, header);
        std::memcpy(part, inHeader, length);
    }
    FinishPages(false, true, 0);
    return true;
}
