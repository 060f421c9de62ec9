/*
 * Gives each socket its own block translation around its bad blocks and its own page that lists
 * them. InitializeTable takes the offset, refuses settings that cannot fit and allocates the page
 * buffers. BadBlocksReadNotify then builds the pages and marks in m_FailedSockets the sockets that
 * run out of good blocks. BlockNumTranslate reads that mask and TablePageDataGet hands out the
 * buffers, so both rely on these two steps. The block counts, the table block and the translation
 * all follow from m_DevBlocksOffset and must be changed together.
 */
#include "SkipTableBlockBase.h"

#include <cstring>

#include "ByteOrder.h"

namespace {
constexpr char kFile[] = "..\\SkipTableBlockBase";
}

namespace {
constexpr u32 kHeaderBytes = 13;
// The header text and its zero fill bytes 0 to 13; bytes 14 and 15 keep the 0xFF fill.
constexpr u32 kCountAt = 16;
// After the count: two zero bytes, then the entries.
constexpr u32 kPadBytes = 2;
constexpr u32 kEntryBytes = 2;
}  // namespace

const char* const SkipTableBlockBase::m_spec_func_offset = "device blocks offset";

// The format is copied, but only the pointer to its header text, so that text must outlive this
// object.
SkipTableBlockBase::SkipTableBlockBase(const BB_SCHEME_PARAMS& params, u32 markOffset, const TableFormat& format)
    : BBMgr_Skip(params, markOffset), m_TableBuf(), m_DevBlocksOffset(0), m_format(format) {}

// Every byte of main and spare area, whatever the data width.
u32 SkipTableBlockBase::TableBytes() const { return m_full_page_bytes; }

void SkipTableBlockBase::InitializeTable(SourcePlace caller) {
    BadBlockMgr::Initialize();
    u32 offset = m_DevBlocksOffset;
    m_api_p->SpecialFeatureGet(m_spec_func_offset, &offset);
    // Summed in 64 bits, so a huge offset cannot wrap round and pass.
    if (u64(offset) + m_blk_bad_max >= m_dev_blocks)
        ErrorRaisef(ERR_SETTINGS, caller.line, caller.file, "Parameter out of range: %s", m_spec_func_offset);
    // With a one-byte count and at most 40 bad blocks the table takes 16 + 1 + 2 + 80 = 99 bytes.
    if (kCountAt + m_format.countBytes + kPadBytes + u64(kEntryBytes) * m_blk_bad_max > TableBytes())
        ErrorRaise(ERR_LAYOUT, caller.line, caller.file, "Bad block table does not fit in one page");
    m_DevBlocksOffset = offset;
    m_TableBuf.Allocate(*m_api_p, TableBytes(), caller, "Allocation of bad block table failed.");
}

u32 SkipTableBlockBase::ImageBlocksThatFit() const {
    const u64 reserved = u64(m_DevBlocksOffset) + m_blk_bad_max;
    // With 1024 device blocks, offset 0 and at most 20 bad blocks, 1004 image blocks fit.
    const u32 fit = reserved < m_dev_blocks ? u32(m_dev_blocks - reserved) : 0;
    return m_img_blocks < fit ? m_img_blocks : fit;
}

u32 SkipTableBlockBase::NumBlocksProgGet() { return ImageBlocksThatFit() + (m_DevBlocksOffset == 0 ? 1 : 0); }

u32 SkipTableBlockBase::NumBlocksReadGet() { return ImageBlocksThatFit(); }

u32 SkipTableBlockBase::TableBlock() { return m_DevBlocksOffset == 0 ? NumBlocksProgGet() - 1 : kNoBlock; }

u32 SkipTableBlockBase::DeviceBlock(int socket, u32 logical) {
    // The + 1 keeps image blocks off good block 0, which is the table's: at offset 0, image block
    // 0 takes good block 1.
    return SkipBlock(socket, logical == TableBlock() ? 0 : logical + m_DevBlocksOffset + 1, 0);
}

void SkipTableBlockBase::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    for (int s = 0; s < MAX_SOCKETS; ++s)
        physical[s] = (m_FailedSockets & (1u << s)) ? kNoBlock : DeviceBlock(s, logical);
    // Failed sockets hold kNoBlock and are passed over, so they raise no error for the others.
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if (physical[s] != kNoBlock && physical[s] >= m_dev_blocks) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
}

void SkipTableBlockBase::TablePageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                          ImagePageInfo& window, SourcePlace caller) {
    if (block > NumBlocksProgGet() || page > m_pages_per_blk) ErrorRaise(ERR_SCHEME, caller.line, caller.file, nullptr);
    if (block != TableBlock()) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    // Each page of the table block gets the same buffer, so the page number plays no part here.
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = m_TableBuf[s];
}

bool SkipTableBlockBase::BadBlocksReadNotify() {
    // Cleared before the base checks, so failures of the previous devices do not carry over.
    m_FailedSockets = 0;
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (int s = 0; s < MAX_SOCKETS; ++s) BuildTablePage(s);
    return FailSocketsPastTheDeviceEnd();
}

u32 SkipTableBlockBase::LastProgrammedImageBlock() const {
    // The test comes before the decrement, so the scan starts one below the limit and still
    // reaches block 0.
    for (u32 logical = ImageBlocksThatFit(); logical-- > 0;)
        if (m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, logical)) return logical;
    return kNoBlock;
}

// A socket with the most bad blocks has no good block for the last image
// block that fits the others; only a job that programs that block needs
// one, and only that socket is failed.
bool SkipTableBlockBase::FailSocketsPastTheDeviceEnd() {
    const u32 last = LastProgrammedImageBlock();
    if (last == kNoBlock) return false;
    bool stop = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (DeviceBlock(s, last) < m_dev_blocks) continue;
        // Marked before the active test, so that an inactive socket cannot trip the range check in
        // BlockNumTranslate either.
        m_FailedSockets |= 1u << s;
        if (!(ActiveSocketMask() & (1u << s))) continue;
        EventLogPostf("Not enough good blocks for image block %u on Skt%d", unsigned(last), int(SocketNumChange(s + 1)));
        if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) stop = true;
    }
    return stop;
}

void SkipTableBlockBase::BuildTablePage(int socket) {
    u8* page = m_TableBuf[socket];
    std::memset(page, 0xFF, TableBytes());
    std::memcpy(page, m_format.header, kHeaderBytes);
    page[kHeaderBytes] = 0x00;
    const u32 count = m_bb_listed[socket] + 1;
    if (m_format.countBytes == 1)
        page[kCountAt] = u8(count);
    else
        ByteOrder::PutLe16(page + kCountAt, u16(count));
    u8* at = page + kCountAt + m_format.countBytes;
    *at++ = 0x00;
    *at++ = 0x00;
    // Bad blocks 5 and 300 with a one-byte count give 03 at byte 16, 00 00, then 05 00 2C 01 from
    // byte 19.
    for (u32 k = 0; k < m_bb_listed[socket]; ++k, at += kEntryBytes)
        ByteOrder::PutLe16(at, u16(m_bb_table[socket][k].blk_num));
}
