#include "BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

#include <cstring>

#include "ByteOrder.h"
#include "ModuleNames.h"
#include "Mx31NfcHamming.h"
#include "TablePageWords.h"

BB_SCHEME(BBMgr_GMPF_NFC_IMX_ECC_BBT, "Generic MPF NFC_IMX_ECC & BBT", 173, BBMgr_GMPF_NFC_IMX_ECC_BBT)

namespace {

constexpr u32 kMapCodeBytes = 512;  // the Hamming code covers page bytes 0..511
const u8 kTablePattern[BBMgr_GMPF_NFC_IMX_ECC_BBT::kPatternBytes] = {'B', 'b', 't', '0', 0x01, 0xFF};

}  // namespace

// "Debug Messages in Eventlog" starts at 0 and is read again at every
// power-up step that posts by it; an absent setting keeps the last value.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::ReadSchemeSettings() {
    m_BbtEnabled = 0;
    m_DebugLevel = 0;
    EventLogPostf("BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s", __DATE__, __TIME__);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::ReadDebugLevel() {
    m_api_p->SpecialFeatureGet("Debug Messages in Eventlog", &m_DebugLevel);
}

LinBBT::Layout BBMgr_GMPF_NFC_IMX_ECC_BBT::TableLayout() const {
    const u32 m = TableOffset();
    return LinBBT::Layout{m_page_bytes, 0, m, m, m + kVersionAt};
}

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::OpensWithPattern(const u8* at) {
    return std::memcmp(at, kTablePattern, kPatternBytes) == 0;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::Initialize() {
    ReadSchemeSettings();
    BadBlockMgr::Initialize();
    AllocateBuffers(BB_HERE);
    ReadPartitionSettings(BB_HERE, BB_HERE);
    CheckPartitions(BB_HERE, nullptr);  // a Length may run past its partition's End
    // The map holds 4 M blocks; a device with more is served, and a socket
    // with a bad block past the map fails where the table is written.
    if (TableOffset() + kFieldBytes > m_page_bytes || m_page_bytes < kMapCodeBytes ||
        m_dev_blocks < kTableSearchBlocks)
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "The bad-block table page does not fit this device.");
    RefuseOtherWidths(BB_HERE, kWidthMessageNither);
    BuildMarkCodes(BB_HERE);
    RefuseDataPastTheDevice(BB_HERE);
    SelectBlocks();
    AllocateBlockMaps(BB_HERE);
    if (DataRunsPastAnEnd()) m_DeviceUse.Allocate(*m_api_p, m_dev_blocks, BB_HERE, "Malloc is not successful.");
}

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::DataRunsPastAnEnd() const {
    for (u32 k = 0; k < m_PartCount; ++k)
        if (m_PartStart[k] != PartitionMap::kUnused && m_PartLength[k] > m_PartSize[k]) return true;
    return false;
}

// A Length may run past its partition's End, not past the device: those
// blocks have no device block, and selecting them would walk the flags as far
// as the setting reaches.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::RefuseDataPastTheDevice(SourcePlace where) {
    for (u32 k = 0; k < m_PartCount; ++k)
        if (m_PartStart[k] != PartitionMap::kUnused && u64(m_PartStart[k]) + m_PartLength[k] > m_dev_blocks)
            ErrorRaise(ERR_SETTINGS, where.line, where.file, "Partition Length is invalid value.");
}

// Every partition's data blocks, the last one's included, from its Start.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::SelectBlocks() {
    for (u32 b = 0; b < m_dev_blocks; ++b) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, b, 0);
    for (u32 k = 0; k < m_PartCount; ++k)
        for (u32 i = 0; i < m_PartLength[k]; ++i) m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, m_PartStart[k] + i, 1);
    m_api_p->CommitBlockFlags();
}

// The last partition's data blocks skip bad blocks like every other
// partition's; only the table (logical D - 1) goes to its highest good block.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::MapBlocks() {
    ReadDebugLevel();
    MapPartitions(m_PartCount, "Not enough blocks in partition %d on DUT%d \n", BB_HERE);
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if ((active >> s) & 1) MapTableBlock(s);
    if (!DataRunsPastAnEnd()) return;
    for (int s = 0; s < MAX_SOCKETS; ++s)
        if ((ActiveSocketMask() >> s) & 1) CheckDataBlocks(s);
}

// A partition's data that runs past its End keeps its own numbers there.
// Where that puts a programmed block on a bad block, or on the device block
// of another programmed block, the socket cannot hold the image and fails.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::CheckDataBlocks(int s) {
    std::memset(m_DeviceUse, 0, m_dev_blocks);
    for (u32 k = 0; k < m_PartCount; ++k)
        for (u32 i = 0; i < m_PartLength[k] && m_PartStart[k] + i < m_dev_blocks; ++i)
            if (!TakeDeviceBlock(s, m_PartStart[k] + i)) return FailDataBlock(s, m_PartStart[k] + i);
}

// Marks the device block of the data block `logical` taken; false when it
// is bad or already taken. A block no partition maps keeps its own number.
bool BBMgr_GMPF_NFC_IMX_ECC_BBT::TakeDeviceBlock(int s, u32 logical) {
    u32& device = m_BlockMap[s][logical];
    if (device == kNoBlock) device = logical;
    if (device >= m_dev_blocks || m_DeviceUse[device] || PartitionMap::Listed(*this, s, device)) return false;
    m_DeviceUse[device] = 1;
    return true;
}

// A socket whose partition has a single block or only bad blocks, or whose
// table, when it is written, would land on a block that holds one of the
// partition's data blocks or could not list one of its bad blocks, is
// failed.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::MapTableBlock(int s) {
    const u32 table = MapMainTable(s), top = m_dev_blocks - 1;
    if (table == kNoBlock || !m_api_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, top)) return;
    if (FailsBadBlockBeyondMap(s, 4 * TableOffset())) return;
    const u32 last = LastPartition();
    const u32 dataEnd = m_PartStart[last] + m_PartLength[last];  // first block after the data
    for (u32 logical = m_PartStart[last]; logical < dataEnd && logical <= m_PartEnd[last]; ++logical)
        if (logical != top && m_BlockMap[s][logical] == table)
            return FailTooManyBad(s, "Too many bad (%d) blocks in partition %d on DUT%d");
}

// The debug level is read again first: it decides the partition lines.
bool BBMgr_GMPF_NFC_IMX_ECC_BBT::BadBlocksReadNotify() {
    ReadDebugLevel();
    return BBMgr_GMPF_NFC_IMX35_BBT::BadBlocksReadNotify();
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::GetPreProgBlock(u32, u32 devBlocks[MAX_SOCKETS]) {
    const u32 top = m_dev_blocks - 1;
    BlockNumTranslate(top, devBlocks);
    EventLogPostf("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ", int(top));
    return int(top);
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || u32(index) >= kTableSearchBlocks || m_dev_blocks < kTableSearchBlocks) return 0;
    block = int(m_dev_blocks - kTableSearchBlocks + u32(index));
    page = 0;
    return 1;
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) {
    ReadDebugLevel();
    if (index == 0) EventLogPostf("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", index, unsigned(m_page_size));
    if (index < 0 || u32(index) >= kTableSearchBlocks || !m_TableBadInfo_p) return 0;
    const u32 active = ActiveSocketMask();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!((active >> s) & 1) || !data[s]) continue;
        u8* page = m_TablePage_p[s];
        CopyTablePageWords(data[s], page, m_page_bytes, m_data_width);
        BBMgr_SwapEndian(page, m_page_bytes, nullptr, 0);
        if (OpensWithPattern(page + TableOffset())) TakeTableFromPage(s, index, page);
    }
    return 1;
}

// The table's own block marked 00 is not taken as bad: the table block is
// selected for erase and program so that it is rewritten, whatever the
// debug level (which only decides the line).
void BBMgr_GMPF_NFC_IMX_ECC_BBT::TakeTableFromPage(int s, int index, const u8* page) {
    const u32 own = m_dev_blocks - kTableSearchBlocks + u32(index);
    if (m_DebugLevel > 1)
        EventLogPostf("BB-Signature found in device: %d  block: %d  index: %d", int(4 - s), int(own), index);
    // Only the map's own bytes: on a device of more than 4 M blocks the bytes
    // after them are the pattern and the codes, not blocks.
    const u32 mapBytes = m_dev_blocks / 4 < TableOffset() ? m_dev_blocks / 4 : TableOffset();
    const TwoBitBlockMap map(const_cast<u8*>(page), mapBytes);
    for (u32 b = 0; b < 4 * mapBytes; ++b) {
        if (!map.IsBad(b)) continue;
        if (b != own) {
            m_TableBadInfo_p[b] |= u8(1u << s);
            continue;
        }
        if (m_DebugLevel >= 1)
            EventLogPostf("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", int(4 - s),
                          int(b), index);
        m_api_p->SetBlockFlag(BLOCK_FLAG_ERASE, TableBlockToRewrite(own), 1);
        m_api_p->SetBlockFlag(BLOCK_FLAG_PROGRAM, TableBlockToRewrite(own), 1);
        m_api_p->CommitBlockFlags();
    }
    m_TableFoundBlock[s] = own;
    m_TableFoundIndex = index;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                                             ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    if (block != m_dev_blocks - 1 || page != 0) return;
    const u8* image = data[0];
    if (!OpensWithPattern(image)) {
        EventLogPostf("BB-TABLE not found in image.bin - %d", int(page));
        ErrorRaise(ERR_LAYOUT, __LINE__, kFile, "Bbt0 Signature not found in image.bin");
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        BuildSpareTablePage(s, image);
        data[s] = m_TablePage_p[s];
    }
}

// The image's page with the socket's map, the pattern moved behind it and
// the two Hamming codes, each stored lowest byte first.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::BuildSpareTablePage(int s, const u8* image) {
    u8* page = m_TablePage_p[s];
    std::memcpy(page, image, m_page_bytes);
    const u32 m = TableOffset();
    LinBBT table(page, TableLayout());
    table.ClearMap();
    table.PutPattern(LinBBT::kMain);
    table.SetVersion(kTablePattern[kVersionAt]);
    page[m + kFillAt] = kTablePattern[kFillAt];
    TwoBitBlockMap map = table.Map();
    const u32 listed = m_bb_table[s] ? m_bb_listed[s] : 0;
    for (u32 i = 0; i < listed; ++i) map.MarkBad(m_bb_table[s][i].blk_num);
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_bytes, nullptr, 0);
    const u32 dataCode = make_ecc_512byte(page);
    ByteOrder::PutLe16(page + m + kDataCodeAt, u16(dataCode));
    page[m + kDataCodeAt + 2] = u8(dataCode >> 16);
    ByteOrder::PutLe16(page + m + kPatternCodeAt, u16(make_ecc_3byte(page + m)));
}
