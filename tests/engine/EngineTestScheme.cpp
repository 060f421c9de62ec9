/*
 * Lets a test play the bad-block scheme and look afterwards at what the engine asked of it. The
 * engine reaches it through Query, which passes Construct along as the way to build one. Each
 * scheme copies the static config when it is built, so a test fills config before the engine's
 * first Initialize and changes m_config of the living scheme after that. Calls leave their names,
 * and in some cases their arguments or results, in public lists that the tests compare.
 */
#include "EngineTestScheme.h"

#include <cstring>

namespace enginetest {

TestSchemeConfig EngineTestScheme::config;
EngineTestScheme* EngineTestScheme::current = nullptr;

BadBlockMgr* EngineTestScheme::Construct(BB_SCHEME_PARAMS* params) {
    BadBlockMgr* scheme = ConstructScheme<EngineTestScheme>(params);
    // Lets tests reach a scheme that the engine builds and owns.
    current = static_cast<EngineTestScheme*>(scheme);
    return scheme;
}

bool EngineTestScheme::Query(BB_SUPPORT_QUERY_E question, void** answer) {
    return AnswerSchemeQuery(question, answer, "Engine test scheme", kId, "..\\EngineTestScheme.cpp", &Construct);
}

EngineTestScheme::~EngineTestScheme() {
    // Clears the pointer only if it still names this object; when a newer scheme was built before
    // this one went, current stays with the newer one.
    if (current == this) current = nullptr;
}

void EngineTestScheme::Initialize() {
    // Noted before the base class runs, so whatever the base calls on this object is listed after
    // it.
    calls.push_back("Initialize");
    BadBlockMgr::Initialize();
}

void EngineTestScheme::BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) {
    // Logical and physical numbers are the same on each socket, so block 5 in a test is block 5 of
    // each device.
    for (int s = 0; s < MAX_SOCKETS; ++s) physical[s] = logical;
}

u32 EngineTestScheme::NumBlocksProgGet() { return m_config.progBlocks; }
u32 EngineTestScheme::NumBlocksReadGet() { return m_config.readBlocks; }

int EngineTestScheme::ReportBadBlock(u16 socketMask, u32 block) {
    calls.push_back("ReportBadBlock");
    reported.push_back({socketMask, block});
    // The base class still does its own handling, but its result is dropped: the test decides what
    // the engine is told.
    BadBlockMgr::ReportBadBlock(socketMask, block);
    return m_config.reportBadBlockResult;
}

int EngineTestScheme::ReportBackBadBlock(u8* info) {
    calls.push_back("ReportBackBadBlock");
    return 0;
}

void EngineTestScheme::NewDevicesNotify() {
    calls.push_back("NewDevicesNotify");
    // The reports belong to the devices just replaced. The call list is kept, so a test can still
    // follow the order across devices.
    reported.clear();
    BadBlockMgr::NewDevicesNotify();
}

bool EngineTestScheme::BadBlocksReadNotify() {
    calls.push_back("BadBlocksReadNotify");
    return m_config.badBlocksReadStop;
}

void EngineTestScheme::NewImageDataNotify() { calls.push_back("NewImageDataNotify"); }

u32 EngineTestScheme::GetBadBlockMarkOffset() {
    calls.push_back("GetBadBlockMarkOffset");
    return m_config.markOffset;
}

void EngineTestScheme::PostBadBlockInfo() { calls.push_back("PostBadBlockInfo"); }

MARK_REQUEST_E EngineTestScheme::GetBlocksToMarkBad(int counts[MAX_SOCKETS], u32* lists[MAX_SOCKETS], u8* markPage,
                                                    int* pageCount) {
    calls.push_back("GetBlocksToMarkBad");
    // Leaves the counts, lists and mark page untouched, so the engine must look at the result
    // before using them.
    if (m_config.markRequest == MARK_REQUEST_NONE) return MARK_REQUEST_NONE;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        counts[s] = int(m_config.blocksToMark[s].size());
        // The engine gets pointers into the vectors of m_config, not copies; a test must not
        // resize them until the engine has called the clean-up.
        lists[s] = m_config.blocksToMark[s].empty() ? nullptr : m_config.blocksToMark[s].data();
    }
    // Fills a whole page, spare area included, so the caller's buffer must hold m_full_page_bytes.
    std::memset(markPage, m_config.markPageFill, m_full_page_bytes);
    *pageCount = m_config.markPages;
    return m_config.markRequest;
}

void EngineTestScheme::CleanUpGetBlocksToMarkBad(int counts[MAX_SOCKETS], u32* lists[MAX_SOCKETS]) {
    calls.push_back("CleanUpGetBlocksToMarkBad");
    ++cleanUps;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        // Nothing is freed, because m_config owns the lists. Only the caller's view is reset, and
        // cleanUps lets a test check that each request was followed by its clean-up.
        counts[s] = 0;
        lists[s] = nullptr;
    }
}

bool EngineTestScheme::HasSpecialBBmark() { return !m_config.specialCodes.empty(); }
u16* EngineTestScheme::GetSpecialBBmark() {
    return m_config.specialCodes.empty() ? nullptr : m_config.specialCodes.data();
}

u32 EngineTestScheme::GetNumBlocksPreProg() {
    calls.push_back("GetNumBlocksPreProg");
    return 0;
}

int EngineTestScheme::BBMDisturbBlankCheck() {
    calls.push_back("BBMDisturbBlankCheck");
    return 0;
}

BBMARK_STYLE_E EngineTestScheme::BB_QueryStyle() {
    calls.push_back("BB_QueryStyle");
    return m_config.style;
}

int EngineTestScheme::BB_InitialHandleBBMark() {
    calls.push_back("BB_InitialHandleBBMark");
    return 1;
}

int EngineTestScheme::BB_MarkGetNumPages(int block) {
    const std::vector<u32>& only = m_config.pageCheckBlocks;
    bool checked = only.empty();
    for (u32 b : only) checked = checked || b == u32(block);
    // With pageCheckBlocks holding only 5, block 5 gets all the configured checks and other blocks
    // get none.
    return checked ? int(m_config.pageChecks.size()) : 0;
}

int EngineTestScheme::BB_MarkQueryPage(int index, int block, int& page, u16* compareData, u16* compareMask) {
    page = m_config.pageChecks[size_t(index)].first;
    for (u32 w = 0; w < m_full_page_size; ++w) {
        compareData[w] = 0xFFFF;
        compareMask[w] = 0xFFFF;  // not compared
    }
    compareData[0] = m_config.pageChecks[size_t(index)].second;
    // Set bits are left out of the comparison, so only the low byte of the first word counts. This
    // must follow the loop, which would otherwise mask that word out as well.
    compareMask[0] = 0xFF00;
    return 0;
}

u16 EngineTestScheme::BB_MarkAnalyzePageResult(int index, int block, u16* resultWords) {
    // Keeps the four lowest bits: a result word of 0x0012 gives 2 and is recorded as {block, 2}.
    // Blocks without a miscompare leave no entry.
    const u16 miss = resultWords[0] & 0xF;
    if (miss) pageCheckResults.push_back({block, miss});
    // Low byte: the sockets where the check found a mark; high byte clear so
    // the scan goes on.
    return miss;
}

int EngineTestScheme::BB_TableGetNumPages() {
    calls.push_back("BB_TableGetNumPages");
    return int(m_config.tablePages.size());
}

int EngineTestScheme::BB_TableQueryPage(int index, int& block, int& page) {
    block = m_config.tablePages[size_t(index)].first;
    page = m_config.tablePages[size_t(index)].second;
    return 0;
}

int EngineTestScheme::BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]) {
    std::array<std::array<u16, 2>, MAX_SOCKETS> words;
    // Copied by value, so a test can still read the words after the engine has reused its buffers.
    for (int s = 0; s < MAX_SOCKETS; ++s) words[s] = {data[s][0], data[s][1]};
    tableWords.push_back(words);
    return 1;
}

int EngineTestScheme::BB_GetBadBlockInfo(u8* info) {
    calls.push_back("BB_GetBadBlockInfo");
    if (m_config.badBlockInfo.empty()) return 0;
    // Writes only the listed entries; the rest of the array keeps what the engine put there.
    for (const auto& entry : m_config.badBlockInfo) info[entry.first] = entry.second;
    return 1;
}

int EngineTestScheme::QueryExpOnChipECCState(int block) { return block == m_config.eccStateBlock ? 0x0F : 0; }

}  // namespace enginetest
