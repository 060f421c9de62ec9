/*
 * Lays out devices from an image that describes itself: boot regions, code and file-system images,
 * and a control list of device blocks. Initialize reads and checks that description and selects
 * the blocks to program. BadBlocksReadNotify then builds each socket's block map and remap
 * records, and PageDataGet uses them to rewrite the pages that name positions, while other pages
 * pass through as image data in sector order. The mark functions go the other way and recover the
 * bad blocks from what a device holds. Two numberings run side by side: m_dwBlockMap holds device
 * blocks, m_ctrlPos mostly positions in the control list.
 */
#include "BBMgr_MTK_WCT_V310.h"

#include <algorithm>
#include <cstring>

#include "ByteOrder.h"
#include "MtkHostBuffers.h"
#include "MtkSectorBch.h"
#include "MtkSpacePage.h"
#include "ose.h"
#include "SchemeRegistration.h"

BB_SCHEME(BBMgr_MTK_WCT_V310, "MTK WCT/SE2/CS5 Style V310", 232, BBMgr_MTK_WCT_V310)

const u16 BBMgr_MTK_WCT_V310::kGoodBiDefault[2] = {0xFFFF, 0x1234};
// Both checks look at the same place, once for the erased value and once for the remark value. In
// a page of 512 + 16 byte sectors, offset 0x200 is the first spare byte of sector 0.
const u32 BBMgr_MTK_WCT_V310::BI_OFFSET[2] = {0x200, 0x200};
const char BBMgr_MTK_WCT_V310::REMARK_PATTERN[] = "REMARKED BLOCK";

namespace {
// The remark value a "MTK: Rmark pattern BI" setting gave; it stays for
// every later object of the class, as the setting's value belongs to the
// layout rather than to one job.
u16 g_goodBi1 = BBMgr_MTK_WCT_V310::kGoodBiDefault[1];

constexpr u32 kFsGroupSlotBytes = 16;
constexpr u32 kFsMaxGroups = kFsGroupSlotBytes / 2;
}  // namespace

BBMgr_MTK_WCT_V310::BBMgr_MTK_WCT_V310(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_Qualcomm(params, markOffset) {
    m_UImageIdx = -1;
    // Starts from the value shared by the class; ReadRemarkSettings replaces it when the setting
    // is present.
    m_goodBi1 = g_goodBi1;
}

BBMgr_MTK_WCT_V310::~BBMgr_MTK_WCT_V310() = default;

// A template, so that one call serves single buffers such as m_pageBuf as well as the per-socket
// sets such as m_dwBlockMap.
template <class Buffer>
void BBMgr_MTK_WCT_V310::Take(Buffer& buffer, u32 count, u8 fill) {
    MtkHostBuffers::TakeFilled(buffer, *m_api_p, count, fill, BB_HERE, "Out of memory for the MTK WCT V310 maps");
}

void BBMgr_MTK_WCT_V310::RefuseDescription(u16 line, const char* why) { ErrorRaise(ERR_SETTINGS, line, kFile, why); }

// ---------------------------------------------------------------- Initialize

void BBMgr_MTK_WCT_V310::Initialize() {
    // The order is needed: the page size is checked before anything divides by it, ReadDescription
    // yields the counts that AllocateSocketState sizes its buffers with, and SelectBlocks needs
    // the classified images.
    BBMgr_Qualcomm::Initialize();
    RefuseUnfitDevice();
    // These three hold one byte for each block, with bit s standing for socket s.
    // BB_MarkAnalyzePageResult fills them and BB_GetBadBlockInfo combines them.
    Take(m_biMask[0], m_dev_blocks, 0);
    Take(m_biMask[1], m_dev_blocks, 0);
    Take(m_realMark, m_dev_blocks, 0);
    ReadDescription();
    AllocateSocketState();
    SelectBlocks();
    Take(m_pageBuf, m_page_bytes, 0xFF);
    Take(m_sharedPage, m_page_bytes, 0xFF);
    ReadRemarkSettings();
}

// The sector rule accepts a page of 2048 + 64 bytes, since 64 * 32 = 2048, and refuses 2048 + 128.
void BBMgr_MTK_WCT_V310::RefuseUnfitDevice() {
    if (m_data_width != 8 && m_data_width != 16) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Unsupported data width");
    // Whole 528-byte sectors: 512 main bytes and 16 spare bytes each.
    if (m_main_bytes == 0 || m_main_bytes % kSectorMain || m_spare_bytes * (kSectorMain / kSectorSpare) != m_main_bytes)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Page size not supported by the MTK WCT V310 layout");
    // Keeping m_blk_bad_max below the block count means that NumBlocksProgGet, their difference,
    // is at least 1 and cannot wrap.
    if (m_dev_blocks < 2 || m_blk_bad_max >= m_dev_blocks)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Too few blocks for the MTK WCT V310 layout");
}

void BBMgr_MTK_WCT_V310::ReadDescription() {
    // Starts with every programmable block deselected; InitFSData and SelectBlocks then switch on
    // just the blocks the description calls for.
    DisableBlocks(0, NumBlocksProgGet());
    u8 bytes[kHeaderBytes];
    // Read from main bytes only, with the bytes of 16-bit devices exchanged, so that the
    // little-endian getters below work for both widths.
    GetImageData(0, bytes, kHeaderBytes, true, false, true);
    ImFileHeader& h = m_header;
    h.pageSize = ByteOrder::GetLe16(bytes + 0);
    h.blockSize = ByteOrder::GetLe16(bytes + 2);
    h.ioWidth = bytes[8];
    h.FeatureSet = u32(bytes[9]) | u32(bytes[10]) << 8 | u32(bytes[11]) << 16;
    h.FDMVer = ByteOrder::GetLe16(bytes + 12);
    h.ECCVer = ByteOrder::GetLe16(bytes + 14);
    h.IMEXVer = ByteOrder::GetLe32(bytes + 16);
    h.bootTableOffset = ByteOrder::GetLe32(bytes + 32);
    h.imageTableOffset = ByteOrder::GetLe32(bytes + 36);
    h.ctrlInfoOffset = ByteOrder::GetLe32(bytes + 40);
    h.bootCount = ByteOrder::GetLe16(bytes + 44);
    h.imageCount = ByteOrder::GetLe16(bytes + 46);
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() pageSize %d fdmVer %d \n", int(h.pageSize), int(h.FDMVer));
    if (h.FeatureSet != 0 || h.FDMVer != 0x500 || h.ECCVer != 3 || h.IMEXVer != 1) {
        dbgprintf("IM File is not supported. FeatureSet 0x%X FDMVer 0x%X ECCVer 0x%X IMEXVer 0x%X\n",
                  unsigned(h.FeatureSet), unsigned(h.FDMVer), unsigned(h.ECCVer), unsigned(h.IMEXVer));
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "IM File is not supported");
    }
    // The header's block size counts units of 1024 main bytes: 64 pages of 2048 bytes must be
    // given as 128.
    if (h.blockSize != m_pages_per_blk * m_main_bytes / 1024 || h.pageSize != m_main_bytes ||
        h.ioWidth != m_data_width) {
        dbgprintf("IM File is unmatch with device. blockSize 0x%X pageSize 0x%X ioWidth 0x%X\n",
                  unsigned(h.blockSize), unsigned(h.pageSize), unsigned(h.ioWidth));
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "IM File is unmatch with device");
    }
    // Every table entry names at least one block: more entries than device
    // blocks cannot describe this device.
    if (h.bootCount > m_dev_blocks || h.imageCount > m_dev_blocks)
        RefuseDescription(__LINE__, "IM File Error: more boot regions or images than device blocks.\n");
    Take(m_boot, h.bootCount, 0);
    Take(m_images, h.imageCount, 0);
    // Each table is read into its own storage and converted in place.
    auto readTable = [this](u32 offset, tImage* table, u32 count) {
        u8* raw = reinterpret_cast<u8*>(table);
        GetImageData(offset, raw, count * 16, true, false, true);
        for (u32 i = 0; i < count; ++i) {
            u8 e[16];
            // The entry is copied out first because the converted one is stored over the same 16
            // bytes.
            std::memcpy(e, raw + 16 * i, sizeof e);
            table[i] = {ByteOrder::GetLe32(e), ByteOrder::GetLe32(e + 4), ByteOrder::GetLe32(e + 8),
                        ByteOrder::GetLe32(e + 12)};
        }
    };
    // A count of zero ends in GetImageData's parameter error, as that function refuses a length of
    // zero.
    readTable(h.bootTableOffset, m_boot, h.bootCount);
    readTable(h.imageTableOffset, m_images, h.imageCount);
    CheckEntries(m_boot, h.bootCount);
    CheckEntries(m_images, h.imageCount);
    ClassifyImages();
    CheckControlList();
}

// The sum is taken in 64 bits, so a start of 0xFFFFFFFF with 2 blocks is refused instead of
// wrapping to 1. Later loops add start and blocks in 32 bits and rely on this check. A maxBlks of
// 0 means the entry has no budget.
void BBMgr_MTK_WCT_V310::CheckEntries(const tImage* entries, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const tImage& e = entries[i];
        // The engine programs only the blocks below NumBlocksProgGet.
        if (u64(e.start) + e.blocks > NumBlocksProgGet())
            RefuseDescription(__LINE__, "IM File Error: an image entry lies beyond the programmed blocks.\n");
        // A budget smaller than the entry's own blocks would hand the next
        // entry positions this one uses.
        if (e.maxBlks > m_dev_blocks || (e.maxBlks && e.maxBlks < e.blocks))
            RefuseDescription(__LINE__, "IM File Error: an image entry's block budget does not fit.\n");
    }
}

// The first entry with ATTR_FS splits the table: it and everything after it count as file-system
// images, whatever their own attributes. The order code, code, file system, code therefore gives 2
// code and 2 file-system images.
void BBMgr_MTK_WCT_V310::ClassifyImages() {
    const u32 count = m_header.imageCount;
    m_codeImageCnt = count;
    for (u32 i = 0; i < count; ++i)
        if (m_images[i].attr & ATTR_FS) {
            m_codeImageCnt = i;
            break;
        }
    m_fsImageCnt = count - m_codeImageCnt;
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_codeImageCnt %d m_fsImageCnt %d \n", int(m_codeImageCnt),
              int(m_fsImageCnt));
    m_UImageIdx = -1;
    for (u32 i = 0; i < m_codeImageCnt; ++i) {
        const u32 attr = m_images[i].attr;
        if ((attr & ATTR_B_IMAGE) && i + 1 != m_codeImageCnt)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "B-Image is not the last code image");
        if (attr & ATTR_U_IMAGE) {
            // A U-Image is accepted only together with a B-Image at the end of the code images. If
            // several entries carry the attribute, the last index is kept.
            if (!BImageLast()) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "U-Image is not the last code image");
            m_UImageIdx = s32(i);
        }
    }
}

void BBMgr_MTK_WCT_V310::CheckControlList() {
    // The list is a 32-bit count followed by that many 32-bit device block numbers. The index into
    // it is the position that the remap tables work with, and m_phyBlkIdx[position] is the device
    // block. A count of zero fails in the second GetImageData call.
    u8 raw[4];
    GetImageData(m_header.ctrlInfoOffset, raw, 4, true, false, true);
    m_ctrlSize = ByteOrder::GetLe32(raw);
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_ctrlInfo.size %d \n", int(m_ctrlSize));
    // Each entry names a distinct device block, so the list is at most the device.
    if (m_ctrlSize > m_dev_blocks)
        RefuseDescription(__LINE__, "IM File Error: the control list size does not fit the device.\n");
    Take(m_phyBlkIdx, m_ctrlSize, 0);
    u8* bytes = reinterpret_cast<u8*>(m_phyBlkIdx.get());
    GetImageData(u64(m_header.ctrlInfoOffset) + 4, bytes, m_ctrlSize * 4, true, false, true);
    for (u32 i = 0; i < m_ctrlSize; ++i) {
        u8 e[4];
        std::memcpy(e, bytes + 4 * i, 4);
        m_phyBlkIdx[i] = ByteOrder::GetLe32(e);
    }
    // A block named twice would carry two images on the target.
    HostBuffer<u8> seen;
    Take(seen, m_dev_blocks, 0);
    for (u32 i = 0; i < m_ctrlSize; ++i) {
        const u32 block = m_phyBlkIdx[i];
        if (block >= m_dev_blocks || seen[block]) {
            seen.Release();
            RefuseDescription(__LINE__, block >= m_dev_blocks
                                            ? "IM File Error: a control list block lies beyond the device.\n"
                                            : "IM File Error: the control list names a block twice.\n");
        }
        seen[block] = 1;
    }
    seen.Release();
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_ctrlInfo.phyBlkIdx[0] 0x%X m_ctrlInfo.phyBlkIdx[%d] 0x%X \n",
              unsigned(m_phyBlkIdx[0]), int(m_ctrlSize - 1), unsigned(m_phyBlkIdx[m_ctrlSize - 1]));
}

// Walks each disk region by region and records where every region's entries and table pages start
// in two shared buffers. The entry total is known only after the last header, so the entry lists
// are read in a second pass. Regions of 3 and 2 table pages get pagesAt 0 and 3, for a total of 5.
void BBMgr_MTK_WCT_V310::InitFSData(u32 disks) {
    if (disks == 0) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "There is no need to make FS.\n");
    dbgprintf("BBMgr_MTK_WCT_V310::InitFSData() Start\n");
    // Image offsets count whole pages including the spare area, while table sizes count main bytes
    // only; hence two block sizes.
    const u64 blockBytes = u64(m_pages_per_blk) * m_page_bytes;
    const u32 blockMain = m_pages_per_blk * m_main_bytes;
    // First pass: count the regions and their entries, at most one region
    // for each device block.
    m_fsRgnEntries.Release();
    Take(m_fsRgn, m_dev_blocks, 0);
    m_fsRgnTotal = 0;
    m_fsTablePages = 0;
    u32 entries = 0;
    for (u32 d = 0; d < disks; ++d) {
        const tImage& disk = m_images[m_codeImageCnt + d];
        const u64 end = u64(disk.start) + disk.blocks;
        for (u64 a = disk.start; a < end;) {
            // A header may leave its region empty (no leading, map or data
            // blocks) and disks may overlap, so the blocks do not bound the
            // list: the count does.
            if (m_fsRgnTotal == m_dev_blocks)
                RefuseDescription(__LINE__, "IM File Error: too many file-system regions.\n");
            u8 bytes[WctRegionHeader::kBytes];
            GetImageData(a * blockBytes, bytes, sizeof bytes, false, false, true);
            FsRegion& r = m_fsRgn[m_fsRgnTotal];
            r.disk = d;
            r.first = u32(a);
            r.header = WctRegionHeader::Parse(bytes);
            const WctRegionHeader& h = r.header;
            // The group slots are the table's last 16 bytes: one u16 for
            // each of at most 8 groups. The table's size is bounded only by
            // its map blocks, which must stay within the disk.
            if (h.GroupNum > kFsMaxGroups)
                RefuseDescription(__LINE__, "IM File Error: a region has more groups than its table's group slots.\n");
            r.mapBlocks = h.MapBlocksFor(blockMain);
            if (const char* why = h.Check(r.first, m_dev_blocks, r.mapBlocks)) RefuseDescription(__LINE__, why);
            // Computed only after Check has accepted the header, and compared in 64 bits with the
            // disk's end before it is narrowed or used to advance.
            const u64 next = h.NextRegion(r.first, r.mapBlocks);
            if (next > end) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "IM File Error.\n");
            r.entriesAt = entries;
            entries += h.PhysicalBlkNum;
            // Rounded up to whole pages: a table of 5000 bytes on 2048-byte pages takes (5000 +
            // 2047) / 2048 = 3.
            r.tablePages = u32((u64(h.mapping_table_size) + m_main_bytes - 1) / m_main_bytes);
            r.pagesAt = m_fsTablePages;
            m_fsTablePages += r.tablePages;
            // Both totals size host buffers later, so they are bounded here, region by region,
            // before they can grow out of range.
            if (entries > 4 * m_dev_blocks || m_fsTablePages > m_dev_blocks * m_pages_per_blk)
                RefuseDescription(__LINE__, "IM File Error: too many file-system regions.\n");
            // Only the map and data blocks are selected. The blocks from the region's start up to
            // its first map block are not enabled here.
            EnableBlocks(h.MapBlock(r.first), u32(next));
            ++m_fsRgnTotal;
            a = next;
        }
    }
    // Second pass: every region's entry list.
    Take(m_fsRgnEntries, entries, 0);
    for (u32 i = 0; i < m_fsRgnTotal; ++i) {
        const FsRegion& r = m_fsRgn[i];
        const u64 at = u64(r.first) * blockBytes + WctRegionHeader::EntryOffset(0);
        dbgprintf("BBMgr_MTK_WCT_V310::InitFSData() debug 3 region %d offsetFSMAP 0x%X\n", int(i), unsigned(at));
        u32* list = m_fsRgnEntries + r.entriesAt;
        GetImageData(at, reinterpret_cast<u8*>(list), r.header.PhysicalBlkNum * 4, false, false, true);
        u8* raw = reinterpret_cast<u8*>(list);
        for (u32 k = 0; k < r.header.PhysicalBlkNum; ++k) {
            list[k] = ByteOrder::GetLe32(raw + 4 * k);
            // The group check matters later: MakeRegionRemap uses the group of an entry as an
            // index into m_RvdBlkIdx.
            if (WctRegionHeader::EntryBlock(list[k]) >= m_dev_blocks ||
                WctRegionHeader::EntryGroup(list[k]) >= r.header.GroupNum)
                RefuseDescription(__LINE__, "IM File Error: a region entry lies beyond the device or its groups.\n");
        }
    }
    // Scratch space shared by all regions and sockets; MakeRegionRemap sets it up again for each
    // region, so the largest group count is enough.
    if (!m_RvdBlkIdx) Take(m_RvdBlkIdx, kFsMaxGroups, 0);
}

void BBMgr_MTK_WCT_V310::AllocateSocketState() {
    const u32 n = m_dev_blocks;
    // The fill values carry meaning: all ones marks a block without a place, and a zero in
    // m_fsMapBytes makes KindOf send the image's own page.
    Take(m_dwBlockMap, n, 0xFF);
    Take(m_ctrlPos, n, 0xFF);
    Take(m_blkUsed, n, 0);
    Take(m_sktPage, m_page_bytes, 0xFF);
    Take(m_fsMapBytes, n, 0);
    Take(m_bootRemap, m_header.bootCount, 0);
    Take(m_codeRemap, m_codeImageCnt, 0);
}

void BBMgr_MTK_WCT_V310::SelectBlocks() {
    // Has to come first, because it sets m_fsTablePages, which sizes the per-socket copies of the
    // region tables below.
    if (m_fsImageCnt) InitFSData(m_fsImageCnt);
    m_fsMapPages.Release();
    if (m_fsTablePages) Take(m_fsMapPages, m_fsTablePages * m_page_bytes, 0xFF);
    for (u32 i = 0; i < m_header.bootCount; ++i) EnableBlocks(m_boot[i].start, m_boot[i].start + m_boot[i].blocks);
    for (u32 i = 0; i < m_codeImageCnt; ++i)
        EnableBlocks(m_images[i].start, m_images[i].start + m_images[i].blocks);
    // Block 0 belongs to the dummy page. This test must stand after all the selections above,
    // which could claim the block, and before the next line, which selects it on purpose.
    if (m_api_p->GetBlockFlag(1, 0)) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "DummyBlk shouldn't be programmed!");
    EnableBlocks(0, 1);
    m_api_p->CommitBlockFlags();
}

void BBMgr_MTK_WCT_V310::ReadRemarkSettings() {
    // The text is fetched once and kept for later calls, whereas the remark value below is asked
    // for on each call.
    if (!m_rmarkPattern) {
        char* text = nullptr;
        const char* pattern = REMARK_PATTERN;
        if (m_api_p->SpecialFeatureStringGet("MTK: Rmark pattern", &text) && text) {
            dbgprintf("MTK: Rmark pattern: %s\n", text);
            pattern = text;
        }
        // The text goes into page 0 of the dummy block: at most one page.
        const u32 length = u32(strnlen(pattern, m_main_bytes));
        // One byte more than the text, filled with zero, ends the string; FillDummyPage measures
        // it with strnlen.
        Take(m_rmarkPattern, length + 1, 0);
        std::memcpy(m_rmarkPattern, pattern, length);
    }
    u32 value = 0;
    if (m_api_p->SpecialFeatureGet("MTK: Rmark pattern BI", &value)) {
        g_goodBi1 = u16(value);
        dbgprintf("MTK: Rmark pattern BI: 0x%X\n", unsigned(g_goodBi1));
    }
    m_goodBi1 = g_goodBi1;
}

// The end is exclusive, and blocks beyond the device are passed over without an error.
void BBMgr_MTK_WCT_V310::EnableBlocks(u32 first, u32 end) {
    for (u32 b = first; b < end && b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(1, b, 1);
}

void BBMgr_MTK_WCT_V310::DisableBlocks(u32 first, u32 end) {
    for (u32 b = first; b < end && b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(1, b, 0);
}

// Applying it twice restores the bytes, which SealSectors and MakeSpacePage rely on. An odd last
// byte stays where it is.
void BBMgr_MTK_WCT_V310::ExchangeWords(u8* bytes, u32 length) const {
    for (u32 i = 0; i + 1 < length; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

// Copies image bytes that may span pages. With mainOnly it jumps over spare areas: on 2048 + 64
// byte pages, 100 bytes from offset 2000 are read as 48 bytes at 2000 and, after the skip from
// 2048 to 2112, 52 bytes at 2112. An offset outside the image, a null destination, a zero length
// or a short read raises an error.
void BBMgr_MTK_WCT_V310::GetImageData(u64 offset, u8* destination, u32 length, bool mainOnly, bool values32,
                                      bool words16) {
    const u64 imageBytes = u64(m_dev_blocks) * m_pages_per_blk * m_page_bytes;
    if (offset >= imageBytes || !destination || length == 0) {
        dbgprintf("offset %d pbuf 0x%X size %d\n", int(offset), unsigned(reinterpret_cast<uintptr_t>(destination)),
                  int(length));
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Invalid parameter for GetImageData.\n");
    }
    u64 at = offset;
    for (u32 done = 0; done < length;) {
        u32 take = length - done;
        if (mainOnly) {
            u32 inPage = u32(at % m_page_bytes);
            if (inPage >= m_main_bytes) {
                at += m_page_bytes - inPage;
                inPage = 0;
            }
            take = std::min(take, m_main_bytes - inPage);
        }
        // The whole read stays inside the device's image.
        if (at + take > imageBytes) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Invalid parameter for GetImageData.\n");
        // ImageDataRead gets the address of the pointer and may change it to point at data of its
        // own; in that case the bytes are moved to the destination afterwards.
        u8* got = destination + done;
        if (m_api_p->ImageDataRead(u32(at), &got, take) < take || !got)
            ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Size unmatch.\n");
        if (got != destination + done) std::memmove(destination + done, got, take);
        done += take;
        at += take;
    }
    if (m_data_width == 16 && words16) ExchangeWords(destination, length);
    if (values32)
        for (u32 i = 0; i + 3 < length; i += 4) {
            std::swap(destination[i], destination[i + 3]);
            std::swap(destination[i + 1], destination[i + 2]);
        }
}

// ---------------------------------------------------------------- translation

u32 BBMgr_MTK_WCT_V310::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

// A block without a place still yields an address on the device: the last block, with a line in
// the debug log.
void BBMgr_MTK_WCT_V310::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32 mapped = m_dwBlockMap[s] && logical < m_dev_blocks ? m_dwBlockMap[s][logical] : kUnmapped;
        if (mapped == kUnmapped) {
            dbgprintf("unused %d blk has called\n", int(logical));
            physical[s] = m_dev_blocks - 1;
        } else {
            physical[s] = mapped;
        }
    }
}

void BBMgr_MTK_WCT_V310::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        // A socket without buffers is skipped. For the others the used flags have to go back to
        // zero, or the bad and taken blocks of the previous device would count against the next.
        if (!m_dwBlockMap[s]) continue;
        std::memset(m_dwBlockMap[s], 0xFF, m_dev_blocks * 4);
        std::memset(m_ctrlPos[s], 0xFF, m_dev_blocks * 4);
        std::memset(m_sktPage[s], 0xFF, m_page_bytes);
        std::memset(m_blkUsed[s], 0, m_dev_blocks);
    }
}

// ---------------------------------------------------------------- maps

bool BBMgr_MTK_WCT_V310::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // Failures are counted anew for each set of devices. Bad blocks get the same kUsed flag as the
    // dummy block, so the placement steps need a single test for both.
    m_failed = 0;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        for (u32 i = 0; i < m_bb_listed[s]; ++i) {
            const u32 block = m_bb_table[s][i].blk_num;
            if (block < m_dev_blocks) m_blkUsed[s][block] = kUsed;
        }
        if (!MapSocket(s)) return true;
    }
    return false;
}

// False when no socket is left. A step that fails the socket ends the
// socket's work: the later steps would build on a map it left unfinished.
bool BBMgr_MTK_WCT_V310::MapSocket(int s) {
    // The order is fixed: the dummy block is claimed before another step can reach it, and the
    // code table starts where m_bootEnd says the boot regions end.
    bool (BBMgr_MTK_WCT_V310::*const steps[])(int) = {
        &BBMgr_MTK_WCT_V310::MakeLastGoodBlockTable, &BBMgr_MTK_WCT_V310::MakeBootRemapTable,
        &BBMgr_MTK_WCT_V310::MakeCodeRemapTable, &BBMgr_MTK_WCT_V310::MakeFSRemapTable};
    for (auto step : steps) {
        if (!(this->*step)(s)) return false;
        if (m_failed & (1u << s)) return true;
    }
    return true;
}

// The result tells whether the run goes on, not whether the socket is good. A step that returns it
// can give true for a failed socket, which is why MapSocket also looks at m_failed. Sockets are
// reported from the other end: s = 0 is SKT 4.
bool BBMgr_MTK_WCT_V310::FailSocket(int s) {
    m_failed |= 1u << s;
    EventLogPostf("Not enough blocks on SKT %d \n", int(4 - s));
    return m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME) != 0;
}

// True lets the entry pass. The used blocks are counted among the device blocks with the entry's
// own numbers, and a count equal to the budget still passes.
bool BBMgr_MTK_WCT_V310::BadBlockOverNum(int s, const tImage& e) {
    if (e.maxBlks == 0) return true;
    u32 used = 0;
    for (u32 b = e.start; b < e.start + e.blocks; ++b)
        if (m_blkUsed[s][b] & kUsed) ++used;
    return used <= e.maxBlks;
}

// Logical block 0 goes to the highest good block: with 1024 blocks and 1023 bad, that is 1022.
// Marking it used keeps the later steps off it. BB_GetBadBlockInfo depends on this choice, as it
// expects no good block above the dummy.
bool BBMgr_MTK_WCT_V310::MakeLastGoodBlockTable(int s) {
    for (u32 b = m_dev_blocks; b-- > 0;)
        if (!(m_blkUsed[s][b] & kUsed)) {
            m_dwBlockMap[s][0] = b;
            m_blkUsed[s][b] |= kUsed;
            return true;
        }
    return FailSocket(s);
}

// Moves c forward in place to the next list position whose block is not used; false means the list
// is exhausted. The caller adds 1 after taking the position.
bool BBMgr_MTK_WCT_V310::NextUsablePosition(int s, u32& c) {
    while (c < m_ctrlSize && (m_blkUsed[s][m_phyBlkIdx[c]] & kUsed)) {
        // The list names the socket's dummy block: it would be passed over
        // here and the target would find the remark where it expects data.
        if (m_phyBlkIdx[c] == m_dwBlockMap[s][0])
            RefuseDescription(__LINE__, "IM File Error: the control list names the dummy block.\n");
        ++c;
    }
    return c < m_ctrlSize;
}

// The device block of position c, which must not be one boot region 0 took.
u32 BBMgr_MTK_WCT_V310::PlacePosition(int s, u32 c) {
    const u32 block = m_phyBlkIdx[c];
    // NextUsablePosition tests only kUsed, so a block of region 0 is not skipped silently but
    // reported here as a conflict.
    if (m_blkUsed[s][block] & kTakenByRegion0)
        RefuseDescription(__LINE__, "IM File Error: the control list names a block of the first boot region.\n");
    return block;
}

// Region 0 takes good device blocks in ascending order, without the control list; the later
// regions take list positions. The records hold pages, and endPage is the first page after the
// region. With ppb 64, positions 4 to 6 and a budget of 5 blocks give startPage 256, lastPage 447
// and endPage 576, so the next region begins at position 9.
bool BBMgr_MTK_WCT_V310::MakeBootRemapTable(int s) {
    const u32 ppb = Ppb();
    u32 c = 0;
    for (u32 i = 0; i < m_header.bootCount; ++i) {
        const tImage& r = m_boot[i];
        if (!BadBlockOverNum(s, r)) return FailSocket(s);
        const u32 firstPos = c;
        for (u32 b = r.start; b < r.start + r.blocks; ++b) {
            if (i == 0) {
                while (c < m_dev_blocks && (m_blkUsed[s][c] & kUsed)) ++c;
                if (c >= m_dev_blocks) return FailSocket(s);
                m_dwBlockMap[s][b] = c;
            } else {
                if (!NextUsablePosition(s, c)) return FailSocket(s);
                m_dwBlockMap[s][b] = PlacePosition(s, c);
            }
            m_ctrlPos[s][b] = c;
            ++c;
        }
        // So far c counted device blocks; from here on it is a list position. The list is searched
        // for region 0's last block and c continues after it. If region 0 took blocks 0 and 2
        // because 1 is bad, and the list runs 0, 1, 2, 3, then c becomes 3. If the list does not
        // name the block, c keeps its value.
        if (i == 0 && r.blocks) {
            for (u32 b = r.start; b < r.start + r.blocks; ++b) m_blkUsed[s][m_dwBlockMap[s][b]] |= kTakenByRegion0;
            const u32 last = m_dwBlockMap[s][r.start + r.blocks - 1];
            for (u32 t = 0; t < m_ctrlSize; ++t)
                if (m_phyBlkIdx[t] == last) {
                    c = t + 1;
                    break;
                }
        }
        RemapRecord& rec = m_bootRemap[s][i];
        // Blocks skipped at the front are left out of a later region's start, since it is taken
        // from the first block placed. An empty region starts at the current position.
        rec.startPage = i == 0 ? r.start * ppb : (r.blocks ? m_ctrlPos[s][r.start] : firstPos) * ppb;
        rec.lastPage = c * ppb - 1;
        rec.endPage = r.maxBlks ? rec.startPage + r.maxBlks * ppb : c * ppb;
        // The blocks used must stay inside the region's budget.
        if (rec.endPage < c * ppb) return FailSocket(s);
        // The next region starts after the whole budget, not after the last block used, so unused
        // budget stays reserved.
        c = rec.endPage / ppb;
    }
    m_bootRgn1Start[s] = m_header.bootCount > 1 ? m_bootRemap[s][1].startPage : 0;
    m_bootEnd[s] = m_header.bootCount ? m_bootRemap[s][m_header.bootCount - 1].endPage : 0;
    return true;
}

// Continues at the position where the boot regions end: m_bootEnd 576 with ppb 64 gives 8 as the
// last boot position and 9 as the first code position. Unlike the boot records, endPage here is
// the last page itself, so the next image starts at endPage + 1.
bool BBMgr_MTK_WCT_V310::MakeCodeRemapTable(int s) {
    const u32 ppb = Ppb();
    m_bootLastPos[s] = m_bootEnd[s] / ppb - 1;
    m_codeStartPos[s] = m_bootEnd[s] / ppb;
    u32 c = m_codeStartPos[s];
    for (u32 i = 0; i < m_codeImageCnt; ++i) {
        const tImage& img = m_images[i];
        if (!BadBlockOverNum(s, img)) return FailSocket(s);
        if (i == 0) {
            // Image 0 keeps its positions fixed and draws replacements from a pool behind it. With
            // c = 9 and 4 blocks the pool starts at 13; if position 10 is used, the second block
            // gets the device block of position 13, while m_ctrlPos still says 10. The next free
            // position is then 14.
            u32 pool = c + img.blocks;
            bool pooled = false;
            for (u32 j = 0; j < img.blocks; ++j) {
                const u32 own = c + j;
                if (own >= m_ctrlSize) return FailSocket(s);
                u32 pos = own;
                if (m_blkUsed[s][m_phyBlkIdx[own]] & kUsed) {
                    if (!NextUsablePosition(s, pool)) return FailSocket(s);
                    pos = pool++;
                    pooled = true;
                }
                m_dwBlockMap[s][img.start + j] = PlacePosition(s, pos);
                m_ctrlPos[s][img.start + j] = own;
            }
            c = pooled ? pool : c + img.blocks;
        } else {
            // The other images simply slide past used blocks: 3 blocks from position 14 with 15
            // used land on 14, 16 and 17.
            for (u32 j = 0; j < img.blocks; ++j) {
                if (!NextUsablePosition(s, c)) return FailSocket(s);
                m_dwBlockMap[s][img.start + j] = PlacePosition(s, c);
                m_ctrlPos[s][img.start + j] = c;
                ++c;
            }
        }
        // The swaps move the last entry to the front and the others back by one: A, B, C, D
        // becomes D, A, B, C. Block and position turn together, and MakeMappingTablePage later
        // reads the turned positions.
        if (img.attr & ATTR_ROTATED)
            for (u32 j = 1; j < img.blocks; ++j) {
                std::swap(m_dwBlockMap[s][img.start + j], m_dwBlockMap[s][img.start]);
                std::swap(m_ctrlPos[s][img.start + j], m_ctrlPos[s][img.start]);
            }
        RemapRecord& rec = m_codeRemap[s][i];
        rec.startPage = i == 0 ? m_codeStartPos[s] * ppb : m_codeRemap[s][i - 1].endPage + 1;
        rec.lastPage = c * ppb - 1;
        // With startPage 576, ppb 64 and a budget of 8 blocks, endPage is 1087 and c continues at
        // 17. If replacements push lastPage beyond the budget, the socket fails.
        rec.endPage = img.maxBlks ? rec.startPage + img.maxBlks * ppb - 1 : rec.lastPage;
        if (rec.endPage < rec.lastPage) return FailSocket(s);
        c = (rec.endPage + 1) / ppb;
    }
    // Given as a position, inclusive: a start of 9 with a budget of 8 gives 16.
    if (m_codeImageCnt)
        m_image0LastPos[s] = m_images[0].maxBlks ? m_codeStartPos[s] + m_images[0].maxBlks - 1
                                                 : m_codeRemap[s][0].endPage / ppb;
    return true;
}

bool BBMgr_MTK_WCT_V310::MakeFSRemapTable(int s) {
    if (!m_fsRgnTotal) return true;
    dbgprintf("BBMgr_MTK_WCT_V310::MakeFSRemapTable() dut %d Start...\n", s);
    for (u32 i = 0; i < m_fsRgnTotal; ++i)
        if (!MakeRegionRemap(s, m_fsRgn[i])) return false;
    return true;
}

// Maps one region. A data block takes the device block its entry names, or, when that is used, a
// later entry of the same group, and the socket's own copy of the table records the change. The
// map blocks are placed last, since they may use only what the data replacements left.
bool BBMgr_MTK_WCT_V310::MakeRegionRemap(int s, const FsRegion& r) {
    const WctRegionHeader& h = r.header;
    const u32 G = h.GroupNum, P = h.PhysicalBlkNum, T = h.mapping_table_size;
    const u32* list = m_fsRgnEntries + r.entriesAt;
    const u32 mapFirst = h.MapBlock(r.first);
    const u32 dataFirst = h.FirstDataBlock(r.first, r.mapBlocks);
    for (u32 g = 0; g < G; ++g) m_RvdBlkIdx[g] = h.RvdBlkStartAddr;
    u8* table = m_fsMapPages[s] + size_t(r.pagesAt) * m_page_bytes;
    const u64 blockBytes = u64(m_pages_per_blk) * m_page_bytes;
    // Read with the spare areas and without exchanging bytes, so the copy stays in image order;
    // put16 goes through PutDev16 to match.
    GetImageData(mapFirst * blockBytes, table, r.tablePages * m_page_bytes, false, false, false);
    // Table byte t lies at main byte t mod M of table page t div M; a slot
    // outside the region's table pages (a table too small for its slots)
    // is not written.
    const s64 tableMain = s64(r.tablePages) * m_main_bytes;
    // With 2048 main bytes, table byte 2050 is main byte 2 of table page 1.
    auto put16 = [&](s64 t, u16 value) {
        if (t < 0 || t + 1 >= tableMain) return;
        PutDev16(table + size_t(t / m_main_bytes) * m_page_bytes, u32(t % m_main_bytes), value);
    };
    bool replaced = false;
    for (u32 j = 0; j < h.DataBlknum; ++j) {
        const u32 d = WctRegionHeader::EntryBlock(list[j]), g = WctRegionHeader::EntryGroup(list[j]);
        if (!(m_blkUsed[s][d] & kUsed)) {
            m_dwBlockMap[s][dataFirst + j] = d;
            continue;
        }
        // The search goes on from the group's cursor, so an entry already handed out is not
        // considered again. Running out of entries fails the socket.
        u32 x = m_RvdBlkIdx[g];
        while (x < P && (WctRegionHeader::EntryGroup(list[x]) != g || (m_blkUsed[s][WctRegionHeader::EntryBlock(list[x])] & kUsed)))
            ++x;
        if (x >= P) return FailSocket(s);
        m_dwBlockMap[s][dataFirst + j] = WctRegionHeader::EntryBlock(list[x]);
        // Both slots hold the entry index divided by the group count. For j = 5, G = 4 and x = 130
        // in group 2, the value 32 goes to byte 10 of the table and 33 to byte T - 16 + 4, the
        // group's slot.
        put16(2 * s64(j), u16(x / G));
        put16(s64(T) - kFsGroupSlotBytes + 2 * g, u16(x / G + 1));
        m_RvdBlkIdx[g] = x + 1;
        replaced = true;
    }
    const u32 blockMain = m_pages_per_blk * m_main_bytes;
    // The byte counts are set only when something was replaced; otherwise KindOf finds zero and
    // the image's own table is programmed. A table of 150000 bytes with 131072 main bytes in a
    // block gives 131072 and 18928.
    if (replaced)
        for (u32 k = 0; k < r.mapBlocks; ++k) m_fsMapBytes[s][mapFirst + k] = std::min(blockMain, T - k * blockMain);
    // Map blocks: group-0 entries from the list's end downward.
    s64 x = s64(P) - 1;
    for (u32 k = 0; k < r.mapBlocks; ++k) {
        // The search stops at group 0's cursor, because the entries below it may already serve as
        // data replacements. x is signed so that it can pass below zero when the cursor is 0.
        while (x >= s64(m_RvdBlkIdx[0]) && (WctRegionHeader::EntryGroup(list[x]) != 0 ||
                                            (m_blkUsed[s][WctRegionHeader::EntryBlock(list[x])] & kUsed)))
            --x;
        if (x < s64(m_RvdBlkIdx[0])) return FailSocket(s);
        m_dwBlockMap[s][mapFirst + k] = WctRegionHeader::EntryBlock(list[x]);
        --x;
    }
    return true;
}

// ---------------------------------------------------------------- mark check

BBMARK_STYLE_E BBMgr_MTK_WCT_V310::BB_QueryStyle() { return BBMARK_PAGECHECK; }

// Index 0 and 1: the mark position of page 0 against all ones and against
// the remark value; index 2: the device's own mark position in the spare
// area, which on an unwritten block still holds the maker's mark.
int BBMgr_MTK_WCT_V310::BB_MarkGetNumPages(int block) {
    (void)block;
    return 3;
}

int BBMgr_MTK_WCT_V310::BB_MarkQueryPage(int index, int block, int& page, u16* compareData, u16* compareMask) {
    (void)block;
    if (m_data_width != 8 && m_data_width != 16) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Unsupported data width");
    const u32 wordBytes = m_data_width / 8;
    // A mask bit of one leaves that bit out of the comparison. Everything is masked first, and
    // then only the mark position is opened.
    for (u32 w = 0; w < m_page_size + m_spare_size; ++w) compareData[w] = compareMask[w] = 0xFFFF;
    page = 0;
    const u32 k = u32(index) % 2;
    const bool realMark = index == 2;
    const u32 at = realMark ? m_main_bytes + (m_bb_mark_offset & 0xFF) * wordBytes : BI_OFFSET[k];
    const u16 value = realMark ? 0xFFFF : (k == 0 ? kGoodBiDefault[0] : m_goodBi1);
    const u32 w = at / wordBytes;
    // With 8-bit devices each array word carries one byte, so the value takes two words: 0x1234 is
    // compared as 0x34 and then 0x12. With 16-bit devices one word holds it all. The device's own
    // mark is a single position in either case.
    if (m_data_width == 8) {
        compareData[w] = u16(value & 0xFF);
        compareMask[w] = 0xFF00;
        if (!realMark) {
            compareData[w + 1] = u16(value >> 8);
            compareMask[w + 1] = 0xFF00;
        }
    } else {
        compareData[w] = value;
        compareMask[w] = 0;
    }
    return 1;
}

u16 BBMgr_MTK_WCT_V310::BB_MarkAnalyzePageResult(int index, int block, u16* resultWords) {
    if (block < 0 || u32(block) >= m_dev_blocks) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Parament Error");
    if (m_data_width != 8 && m_data_width != 16) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Unsupported data width");
    const u32 wordBytes = m_data_width / 8;
    if (index == 2) {
        const u32 w = (m_main_bytes + (m_bb_mark_offset & 0xFF) * wordBytes) / wordBytes;
        m_realMark[block] = u8(resultWords[w]);
        return u16(resultWords[w] & 0xFF);
    }
    const u32 k = u32(index) % 2;
    const u32 w = BI_OFFSET[k] / wordBytes;
    // For 8-bit devices a socket's bit stays set only if it is set for both bytes of the value.
    const u16 r = m_data_width == 8 ? u16(resultWords[w] & resultWords[w + 1]) : resultWords[w];
    m_biMask[k][block] = u8(r);
    return r;
}

// Looks for each active socket's dummy block from the top of the device downward. A block matching
// neither value keeps its bad bit; the first that matches only the remark value is the dummy, and
// its bit is cleared because the block is good. With 1023 bad and the remark in 1022, the search
// ends at 1022. Returns 1 and fills the output only if each active socket has its remark.
int BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo(u8* info) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!m_api_p->SocketActiveGet(4 - s)) {
            dbgprintf("Socket %d is not active !\n", s);
            continue;
        }
        const u8 bit = u8(1u << s);
        bool found = false;
        for (u32 b = m_dev_blocks; b-- > 0 && !found;) {
            const bool notErased = m_biMask[0][b] & bit, notRemark = m_biMask[1][b] & bit;
            if (notErased && notRemark) continue;
            if (notErased) {
                m_biMask[0][b] &= u8(~bit);
                found = true;
                continue;
            }
            // Above the dummy block nothing was written, so the maker's mark
            // still tells a bad block that reads erased at the remark position.
            if (m_realMark[b] & bit) {
                m_biMask[0][b] |= bit;
                continue;
            }
            // A good, erased block above the remark contradicts the rule that the dummy is the
            // highest good block, so this layout is not accepted.
            return 0;
        }
        if (!found) {
            EventLogPostf("BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n",
                          int(4 - s));
            return 0;
        }
    }
    std::memcpy(info, m_biMask[0], m_dev_blocks);
    return 1;
}

// ---------------------------------------------------------------- pages

void BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31(u8* sector) { MtkSectorBch::Encode(sector); }

// Interleaves the page: for 2048 + 64 bytes, sector 1 takes main bytes from 512 to offset 528 and
// spare bytes from 2064 to 1040. The two buffers must not overlap, since it copies with memcpy.
void BBMgr_MTK_WCT_V310::ConvertFormat(u8* destination, const u8* source) const {
    for (u32 k = 0; k < Sectors(); ++k) {
        u8* sector = destination + k * (kSectorMain + kSectorSpare);
        std::memcpy(sector, source + k * kSectorMain, kSectorMain);
        std::memcpy(sector + kSectorMain, source + m_main_bytes + k * kSectorSpare, kSectorSpare);
    }
}

void BBMgr_MTK_WCT_V310::PutDev32(u8* page, u32 at, u32 value) const {
    u8 bytes[4];
    ByteOrder::PutLe32(bytes, value);
    for (u32 i = 0; i < 4; ++i) page[DevIndex(at + i)] = bytes[i];
}

void BBMgr_MTK_WCT_V310::PutDev16(u8* page, u32 at, u16 value) const {
    u8 bytes[2];
    ByteOrder::PutLe16(bytes, value);
    for (u32 i = 0; i < 2; ++i) page[DevIndex(at + i)] = bytes[i];
}

void BBMgr_MTK_WCT_V310::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                     ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const u8* imagePage = data[0];
    // The dummy page has the same content on each socket although BlockNumTranslate may send it to
    // different device blocks, so one shared buffer will do.
    if (block == 0) {
        FillDummyPage(page);
        mode = DATA_MODE_SHARED;
        for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_sharedPage;
        return;
    }
    bool sharedReady = false;
    bool anyBuilt = false;
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        u32 image = 0;
        // An inactive socket gets the plain image page, so no tables are looked up for it.
        const PageKind kind = (active & (1u << s)) ? KindOf(s, block, page, image) : kImagePage;
        if (kind == kImagePage) {
            // Converted at most once per call, and only if a socket needs it. Sockets with a built
            // page point at their own buffer, and the others keep sharing this one.
            if (!sharedReady) ConvertFormat(m_sharedPage, imagePage);
            sharedReady = true;
            data[s] = m_sharedPage;
            continue;
        }
        BuildPage(s, kind, block, page, image, imagePage);
        data[s] = m_sktPage[s];
        anyBuilt = true;
    }
    mode = anyBuilt ? DATA_MODE_PER_SOCKET : DATA_MODE_SHARED;
}

void BBMgr_MTK_WCT_V310::FillDummyPage(u32 page) {
    std::memset(m_sharedPage, 0xFF, m_page_bytes);
    if (page != 0) return;
    // The text goes in first and the remark value second, so a text longer than 512 bytes cannot
    // cover the value. The page is written in device order directly and does not pass through
    // ConvertFormat.
    std::memcpy(m_sharedPage, m_rmarkPattern, strnlen(m_rmarkPattern, m_main_bytes));
    PutDev16(m_sharedPage, BI_OFFSET[1], m_goodBi1);
}

// Decides whether a socket's page must be built. Later tests override earlier ones: a block table
// replaces the fixed pages of boot region 0 and image 0, and a file-system map page replaces both.
// For a block table, image returns the index BuildPage needs.
BBMgr_MTK_WCT_V310::PageKind BBMgr_MTK_WCT_V310::KindOf(int s, u32 b, u32 p, u32& image) const {
    PageKind kind = kImagePage;
    if (m_header.bootCount && m_boot[0].blocks && b == m_boot[0].start && p == 1) kind = kBrlyt;
    else if (m_codeImageCnt && m_images[0].blocks && b == m_images[0].start)
        kind = p == 0 ? kCbr : p == 2 ? kList : p == 3 ? kSpace : kImagePage;
    const u32 h = m_main_bytes / 4;
    for (u32 j = 1; j < m_codeImageCnt; ++j) {
        const tImage& img = m_images[j];
        if (!(img.attr & (ATTR_TABLE | ATTR_ROTATED)) || img.start != b) continue;
        image = j;
        const bool page1 = img.attr & ATTR_TABLE_PAGE1;
        if (page1 && p == 0) {
            kind = kImagePage;
            continue;
        }
        const u32 q = page1 ? p - 1 : p;
        // One page holds h entries. With 2048 main bytes h is 512, so an image of 600 blocks has
        // table pages q = 0 and 1, and q = 2 is an image page again.
        kind = u64(q) * h < img.blocks ? kBlockTable : kImagePage;
    }
    // Rounded up to whole pages: 18928 bytes on 2048-byte pages make 10 table pages.
    if (m_fsMapBytes[s] && m_fsMapBytes[s][b] && p < (m_fsMapBytes[s][b] + m_main_bytes - 1) / m_main_bytes)
        kind = kFsMap;
    return kind;
}

const BBMgr_MTK_WCT_V310::FsRegion* BBMgr_MTK_WCT_V310::MapRegionOf(u32 b) const {
    // A disk's first block counts: its first region may have no leading blocks.
    for (u32 i = 0; i < m_fsRgnTotal; ++i) {
        const FsRegion& r = m_fsRgn[i];
        const tImage& disk = m_images[m_codeImageCnt + r.disk];
        if (b < disk.start || b >= disk.start + disk.blocks) continue;
        const u32 first = r.header.MapBlock(r.first);
        if (b >= first && b < first + r.mapBlocks) return &r;
    }
    return nullptr;
}

void BBMgr_MTK_WCT_V310::BuildPage(int s, PageKind kind, u32 b, u32 p, u32 image, const u8* imagePage) {
    const u8* source = m_pageBuf;
    if (kind == kFsMap) {
        const FsRegion* r = MapRegionOf(b);
        if (!r || !m_fsMapPages[s]) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Algo logic error!.\n");
        dbgprintf("PageDataGet disk %d region %d\n", int(r->disk), int(r - m_fsRgn));
        // Table pages run on across the region's map blocks: page 3 of the second map block, at 64
        // pages per block, is table page 67.
        const u32 tablePage = (b - r->header.MapBlock(r->first)) * m_pages_per_blk + p;
        source = m_fsMapPages[s] + size_t(r->pagesAt + tablePage) * m_page_bytes;
    } else {
        // The patches go into a copy, because the image page also serves the other sockets and
        // must not carry this one's positions.
        std::memcpy(m_pageBuf, imagePage, m_page_bytes);
        switch (kind) {
        case kBrlyt: MakeBRLYTPage(m_pageBuf, s); break;
        case kCbr: MakeCBRPage(m_pageBuf, s); break;
        case kList: MakeListPage(m_pageBuf, s); break;
        case kSpace: MakeSpacePage(m_pageBuf, s); break;
        case kBlockTable: MakeMappingTablePage(m_pageBuf, s, image, p); break;
        default: break;
        }
    }
    // The spare code is computed last, on the reordered page, so that it covers the patched bytes.
    ConvertFormat(m_sktPage[s], source);
    SealSectors(m_sktPage[s]);
}

void BBMgr_MTK_WCT_V310::SealSectors(u8* page) const {
    // On 16-bit devices the encoder gets the bytes exchanged, and the second exchange restores the
    // order used for programming.
    if (m_data_width == 16) ExchangeWords(page, m_page_bytes);
    for (u32 k = 0; k < Sectors(); ++k) make_ecc_512_4bit_v31(page + k * (kSectorMain + kSectorSpare));
    if (m_data_width == 16) ExchangeWords(page, m_page_bytes);
}

void BBMgr_MTK_WCT_V310::MakeBRLYTPage(u8* page, int s) const {
    // A single boot region leaves the second region's start as the image has it.
    if (m_header.bootCount > 1) PutDev32(page, 12, m_bootRgn1Start[s]);
    PutDev32(page, 16, m_bootEnd[s]);
    for (u32 i = 1; i < m_header.bootCount; ++i) {
        // Records are 20 bytes apart: region 1 is written at 28, region 2 at 48. Region 0 has no
        // record here, and writing stops at the end of the main area.
        const u32 at = 28 + 20 * (i - 1);
        if (at + 8 > m_main_bytes) break;
        PutDev32(page, at, m_bootRemap[s][i].startPage);
        PutDev32(page, at + 4, m_bootRemap[s][i].endPage);
    }
}

void BBMgr_MTK_WCT_V310::MakeCBRPage(u8* page, int s) const { PutDev32(page, 64, m_codeStartPos[s]); }

void BBMgr_MTK_WCT_V310::MakeListPage(u8* page, int s) const {
    PutDev32(page, 20, m_bootLastPos[s]);
    PutDev32(page, 24, m_codeStartPos[s]);
    PutDev32(page, 28, m_image0LastPos[s]);
    // A B-Image is left out: 5 code images with a B-Image last give records for images 1 to 3.
    const u32 records = BImageLast() ? m_codeImageCnt - 1 : m_codeImageCnt;
    for (u32 i = 1; i < records; ++i) {
        const u32 at = 36 + 16 * i;
        // The slot of the U-Image keeps the image's bytes and is not closed up; the records after
        // it stay at their own offsets, image 1 at 52 and image 2 at 68.
        if (s32(i) == m_UImageIdx) continue;
        if (at + 8 > m_main_bytes) break;
        PutDev32(page, at, m_codeRemap[s][i].startPage);
        PutDev32(page, at + 4, m_codeRemap[s][i].endPage);
    }
}

void BBMgr_MTK_WCT_V310::MakeSpacePage(u8* page, int s) const {
    const u32 ppb = Ppb();
    // The first 272 bytes are exchanged for the edits, so the entries and the sum can be written
    // as plain bytes, and are exchanged back at the end.
    if (m_data_width == 16) ExchangeWords(page, 272);
    for (u32 e = 0; e < 20; ++e) {
        const u32 i = e + 1;
        if (i >= m_codeImageCnt || (m_images[i].attr & (ATTR_U_IMAGE | ATTR_B_IMAGE))) continue;
        const RemapRecord& rec = m_codeRemap[s][i];
        // Entries are 12 bytes long and split in two groups around bytes 128 to 143: e = 9 lies at
        // 116, e = 10 at 144. An image that is skipped leaves its entry as the image has it.
        u8* entry = page + (e < 10 ? 8 + 12 * e : 144 + 12 * (e - 10));
        MtkSpacePage::PutEntry(entry, rec.startPage / ppb, rec.lastPage / ppb, m_images[i].maxBlks);
    }
    // All ones stands for an absent range. The first 8 bytes are for the U-Image, the last 8 for
    // the B-Image, each as first and last position.
    std::memset(page + 128, 0xFF, 16);
    if (m_UImageIdx >= 0 && u32(m_UImageIdx) < m_codeImageCnt) {
        ByteOrder::PutLe32(page + 128, m_codeRemap[s][m_UImageIdx].startPage / ppb);
        ByteOrder::PutLe32(page + 132, m_codeRemap[s][m_UImageIdx].lastPage / ppb);
    }
    if (BImageLast()) {
        ByteOrder::PutLe32(page + 136, m_codeRemap[s][m_codeImageCnt - 1].startPage / ppb);
        ByteOrder::PutLe32(page + 140, m_codeRemap[s][m_codeImageCnt - 1].lastPage / ppb);
    }
    // Has to follow the last change to the entries and ranges and come before the bytes are
    // exchanged back.
    MtkSpacePage::StoreSum(page);
    if (m_data_width == 16) ExchangeWords(page, 272);
}

// Returns 1 when the page is left as it is and 0 when it was written. Entry t gives the position
// of the image's block t + 1, so the first block, which holds the table, is not listed. For 600
// blocks and 2048 main bytes, q = 1 writes entries 512 to 599, beginning at byte 0.
int BBMgr_MTK_WCT_V310::MakeMappingTablePage(u8* page, int s, u32 image, u32 p) const {
    const tImage& img = m_images[image];
    const u32 h = m_main_bytes / 4;
    if ((img.attr & ATTR_TABLE_PAGE1) && p == 0) return 1;
    const u32 q = (img.attr & ATTR_TABLE_PAGE1) ? p - 1 : p;
    if (u64(q) * h >= img.blocks) return 1;
    const u32 end = std::min<u32>(q * h + h, img.blocks);
    // The last entry names the block after the image (entries end below
    // NumBlocksProgGet, so that block is on the device).
    for (u32 t = q * h; t < end; ++t) PutDev32(page, 4 * (t - q * h), m_ctrlPos[s][img.start + 1 + t]);
    return 0;
}
