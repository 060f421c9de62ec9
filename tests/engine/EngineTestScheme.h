// A bad-block scheme for engine tests: registered under an id of its own, it
// records every call the engine makes into it and answers from a
// configuration the test sets before the engine builds it.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "BadBlockMgr.h"

namespace enginetest {

struct TestSchemeConfig {
    u32 markOffset = 0;  // answer of GetBadBlockMarkOffset
    BBMARK_STYLE_E style = BBMARK_DEFAULT;
    u32 progBlocks = 1024;
    u32 readBlocks = 1024;

    // GetBlocksToMarkBad
    MARK_REQUEST_E markRequest = MARK_REQUEST_NONE;
    std::array<std::vector<u32>, MAX_SOCKETS> blocksToMark;
    int markPages = 0;
    u8 markPageFill = 0x00;  // the mark page the scheme hands the engine

    // A special mark code list (empty: HasSpecialBBmark answers false).
    std::vector<u16> specialCodes;

    // Page-check style: per block, these checks (page, expected first word);
    // every other word is not compared.
    std::vector<std::pair<int, u16>> pageChecks;
    std::vector<u32> pageCheckBlocks;  // the blocks checked (empty: every block)
    // Table style: the table pages to read.
    std::vector<std::pair<int, int>> tablePages;
    // BB_GetBadBlockInfo fills the array from this (empty: answers 0).
    std::vector<std::pair<u32, u8>> badBlockInfo;

    int eraseBeforeFill = 0;  // answer of EraseBadBlockBeforeFillWithZeros
    int eccStateBlock = -1;  // QueryExpOnChipECCState answers 0x0F for this block
    int reportBadBlockResult = 0;
    bool badBlocksReadStop = false;
};

// One ReportBadBlock call.
struct Reported {
    u16 sockets;
    u32 block;
    bool operator==(const Reported& o) const { return sockets == o.sockets && block == o.block; }
};

class EngineTestScheme : public BadBlockMgr {
public:
    static constexpr u32 kId = 0xEE01;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    static bool Query(BB_SUPPORT_QUERY_E question, void** answer);

    // The configuration the next scheme is built with, and the scheme that
    // lives (null when none).
    static TestSchemeConfig config;
    static EngineTestScheme* current;

    using BadBlockMgr::BadBlockMgr;
    ~EngineTestScheme() override;

    // Calls in order, by name; the per-block queries (translation, block
    // counts, special marks, on-chip ECC, page checks) are left out.
    std::vector<std::string> calls;
    std::vector<Reported> reported;
    // Page-check results (the first word's miscompare bits) per block checked.
    std::vector<std::pair<int, u16>> pageCheckResults;
    // Table pages read: first two words of each socket.
    std::vector<std::array<std::array<u16, 2>, MAX_SOCKETS>> tableWords;
    int cleanUps = 0;

    void Initialize() override;
    void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) override;
    u32 NumBlocksProgGet() override;
    u32 NumBlocksReadGet() override;
    int ReportBadBlock(u16 socketMask, u32 block) override;
    int ReportBackBadBlock(u8* badBlockInfo) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;
    u32 GetBadBlockMarkOffset() override;
    void PostBadBlockInfo() override;
    MARK_REQUEST_E GetBlocksToMarkBad(int counts[MAX_SOCKETS], u32* lists[MAX_SOCKETS], u8* markPage,
                                      int* pageCount) override;
    void CleanUpGetBlocksToMarkBad(int counts[MAX_SOCKETS], u32* lists[MAX_SOCKETS]) override;
    bool HasSpecialBBmark() override;
    u16* GetSpecialBBmark() override;
    u32 GetNumBlocksPreProg() override;
    int BBMDisturbBlankCheck() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int block, int& page, u16* compareData, u16* compareMask) override;
    u16 BB_MarkAnalyzePageResult(int index, int block, u16* resultWords) override;
    int BB_MarkGetNumPages(int block) override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(u8* badBlockInfo) override;
    int QueryExpOnChipECCState(int block) override;
    int EraseBadBlockBeforeFillWithZeros() override { return m_config.eraseBeforeFill; }

    // What this scheme answers; a test may change it while the scheme lives.
    TestSchemeConfig m_config = config;
};

}  // namespace enginetest
