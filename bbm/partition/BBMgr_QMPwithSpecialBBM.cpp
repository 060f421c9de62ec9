#include "BBMgr_QMPwithSpecialBBM.h"

#include <cstring>

#include "ose.h"

BB_SCHEME(BBMgr_QMPwithSpecialBBM, "QMP with Special BB Mark", 219, BBMgr_QMP_spBBM)

namespace {

// The page-check arrays: all ones expected, a set mask bit not compared.
constexpr u16 kAllOnes = 0xFFFF;
constexpr u16 kCompareLowByte = 0xFF00;
constexpr u16 kCompareWord = 0x0000;

}  // namespace

BBMgr_QMP_spBBM::BBMgr_QMP_spBBM(const BB_SCHEME_PARAMS& params, u32 markOffset)
    : BBMgr_QualcommMPF(params, markOffset),
      m_BBMPageInBlock(0),
      m_BBMPageCount(2),
      m_BBMMainOffset(0),
      m_BBMMainBytes(u16(m_dev_word_size)) {
    dbgprintf("BBMgr_QMP_spBBM construct\n");
}

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM() {
    dbgprintf("BBMgr_QMP_spBBM Destruct()\n");
}

void BBMgr_QMP_spBBM::Initialize() {
    dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
    BBMgr_QualcommMPF::Initialize();
    // This error names its reason where the file name would stand.
    m_BBTable.Allocate(*m_api_p, m_dev_blocks, SourcePlace{__LINE__, "Not Enough Available Memory., NULL == m_BBTable\n"}, "");
    ReadMarkLocation();
    EventLogPostf("If use the BBM specified BBM detection, then:\n");
    EventLogPostf("BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n",
                  int(m_BBMMainOffset), int(m_BBMMainBytes));
    EventLogPostf("In page #%d to #%d, (0 based) of each block\n", int(m_BBMPageInBlock),
                  int(m_BBMPageInBlock) + int(m_BBMPageCount) - 1);
    EventLogPostf("----------------------------------------------\n");
}

// Each value is taken only within the range the one before it leaves. The
// default count of 2 is bounded by the block as well, so that a first page
// at the block's last page names no page beyond the block.
void BBMgr_QMP_spBBM::ReadMarkLocation() {
    u32 value = 0;
    if (m_api_p->SpecialFeatureGet("BBM location Page within Block", &value) && value < m_pages_per_blk)
        m_BBMPageInBlock = u16(value);
    const u32 pagesLeft = m_pages_per_blk - m_BBMPageInBlock;
    if (m_api_p->SpecialFeatureGet("BBM location Pages", &value) && value <= pagesLeft) m_BBMPageCount = u16(value);
    if (m_BBMPageCount > pagesLeft) m_BBMPageCount = u16(pagesLeft);
    if (m_api_p->SpecialFeatureGet("BBM location in Main Area", &value) && value < m_page_size)
        m_BBMMainOffset = u16(value);
    const u32 bytesLeft = (m_page_size - m_BBMMainOffset) * m_dev_word_size;
    if (m_api_p->SpecialFeatureGet("BBM bytes in Main Area", &value) && value <= bytesLeft)
        m_BBMMainBytes = u16(value);
}

BBMARK_STYLE_E BBMgr_QMP_spBBM::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark() {
    if (m_BBTable) std::memset(m_BBTable, 0, m_dev_blocks);
    return 1;
}

void BBMgr_QMP_spBBM::RefuseOtherWidths() {
    if (m_data_width != 8 && m_data_width != 16) ErrorRaise(ERR_SETTINGS, __LINE__, "DEVICE WIDTH not supported!\n", "");
}

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int index, int block, int& page, u16* compareData, u16* compareMask) {
    RefuseOtherWidths();
    page = int(m_BBMPageInBlock) + index;
    for (u32 w = 0; w < m_page_size; ++w) compareData[w] = compareMask[w] = kAllOnes;
    if (m_data_width == 8) {
        for (u32 i = 0; i < m_BBMMainBytes; ++i) compareMask[m_BBMMainOffset + i] = kCompareLowByte;
        return 1;
    }
    // 16-bit: whole words; an odd byte count compares only the last word's low byte.
    for (u32 j = 0; j < m_BBMMainBytes; j += 2)
        compareMask[m_BBMMainOffset + j / 2] = (j + 1 < m_BBMMainBytes) ? kCompareWord : kCompareLowByte;
    return 1;
}

u16 BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int index, int block, u16* resultWords) {
    RefuseOtherWidths();
    u16 bits = 0;
    const u32 step = m_data_width == 8 ? 1 : 2;
    for (u32 j = 0; j < m_BBMMainBytes; j += step) bits = u16(bits | resultWords[m_BBMMainOffset + j / step]);
    bits &= 0x0F;
    if (m_BBTable && u32(block) < m_dev_blocks) m_BBTable[block] = u8(m_BBTable[block] | bits);
    return bits;
}

int BBMgr_QMP_spBBM::BB_MarkGetNumPages(int block) { return m_BBMPageCount; }

int BBMgr_QMP_spBBM::BB_GetBadBlockInfo(u8* badBlockInfo) {
    if (m_BBTable) std::memcpy(badBlockInfo, m_BBTable, m_dev_blocks);
    return 1;
}
