#include "SkipRequiredGoodBase.h"

#include "ose.h"

namespace {
constexpr u32 kLargePageSpareWords = 64;
// The failure address of a refused block points at its spare area.
constexpr u32 kSpareColumn = 2048;
}  // namespace

void SkipRequiredGoodBase::InitializeLargePage(SourcePlace where) {
    BadBlockMgr::Initialize();
    if (m_spare_size != kLargePageSpareWords)
        ErrorRaise(ERR_SETTINGS, where.line, where.file, "Only Large page devices supportted by this BBM now");
}

void SkipRequiredGoodBase::MarkListBuild(const u32* words, u32 count, u16 eightBitCode, SourcePlace where) {
    if (m_SpecialBBmark_p) return;
    RefuseOtherWidths(where);
    MarkListAllocate(m_spare_size, where);
    if (m_dev_word_size == 2) {
        m_SpecialBBmark_p[0] = SpecialBBmarkCodes::WORD_ERASED;
        return;
    }
    for (u32 k = 0; k < count; ++k)
        if (words[k] + 1 < m_spare_size) m_SpecialBBmark_p[words[k]] = eightBitCode;
}

int SkipRequiredGoodBase::ReportOutsideRange(u16 socketMask, u32 block, const char* traceFormat, SourcePlace where) {
    if (!m_is_initialized) ErrorRaise(ERR_ASSERT, where.line, where.file, "not intialized");
    const u64 rangeEnd = u64(m_RequiredGoodStart) + m_RequiredGoodCount;
    int result = 0;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u16 bit = u16(1u << s);
        if (!(socketMask & bit)) continue;
        if (block >= m_RequiredGoodStart && block < rangeEnd) {
            dbgprintf(traceFormat, int(block), int(m_RequiredGoodStart), int(rangeEnd - 1));
            if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(bit), (block << 12) + kSpareColumn, 0)) result = 1;
        } else {
            BadBlockMgr::ReportBadBlock(bit, block);
        }
    }
    return result;
}
