// The streamed path: Program and Verify of a window of the host's image
// stream. The image bytes do not pass through the engine: the host streams
// them into the FPGA's mass-storage block RAM, and the page engine programs
// or compares each page from there. The engine positions the stream, keeps
// the block RAM one page ahead of the page engine, hands the page engine the
// address of every page, collects each page's result before the next page
// starts, and at the end tells the host how far its stream was consumed.
#include <cstdint>
#include <cstring>

#include "LM_Phapi.h"

#include "ModuleNames.h"
#include "NANDAPI.h"
#include "RegAccess.h"
#include "StdNandSupport.h"
#include "ose.h"
#include "stdnand.h"

namespace {

// The mass-storage engine moves the stream in pages of this many bytes.
constexpr u32 kStreamPageBytes = 512;
// What the block RAM holds of the stream right after a seek, per buffer half.
constexpr int kStreamPreload = 0x2000;
// Guard value of the engine's one-page windows; a scheme that fills a page
// leaves fewer than kGuardRun of them at either end.
constexpr u8 kGuardByte = 0xDE;
constexpr u32 kGuardRun = 8;

struct RunKind {
    OP_RESULT_E failure;
    const char* name;
};

}  // namespace

// ---- stream positioning and accounting -----------------------------------------

int StdNand::KT_Seek(u64 position, int& loaded, int& required, int& spare, u32& streamOffset) {
    NANDHardwareAPI& fpga = *m_NandAPI_p;
    fpga.SD_MassStorageWaitDone();
    u64 streaming = 0, current = 0, unused = 0;
    m_FlashAPI_p->StreamControl(1, &streaming, &current, &unused);
    if (streaming != 1) ExcErrorMsg(ERR_LAYOUT, __LINE__, kStdNandFile, nullptr);
    if (current != position) {
        dbgprintf("StdNand::PV_KT: runnning Seek\n");
        u64 one = 1, target = position, zero = 0;
        if (!m_FlashAPI_p->StreamControl(3, &one, &target, &zero)) ExcErrorMsg(ERR_STREAM, __LINE__, kStdNandFile, nullptr);
    }
    loaded = kStreamPreload;
    required = 0;
    streamOffset = 0;
    if (fpga.KT_MassStorageGetCurrentBRAMBuffer() == 1) {
        loaded += kStreamPreload;
        required += kStreamPreload;
        streamOffset += kStreamPreload;
    }
    fpga.SD_MassStorageWaitDone();
    fpga.KT_MassStorageSetAddrWrapMode(1);
    fpga.KT_MassStorageSetBRAMAddr(u32(loaded));
    return 1;
}

// Asks the stream for `bytes` more; loads whole mass-storage pages when the
// block RAM holds less than the engine has asked for so far.
void StdNand::KT_Refill(KtStream& stream, u32 bytes, const char* assertText) {
    stream.required += int(bytes);
    if (stream.loaded >= stream.required) return;
    const int pages = int((u32(stream.required - stream.loaded) + kStreamPageBytes - 1) / kStreamPageBytes);
    if (pages <= 0) ExcErrorMsg(ERR_ASSERT, __LINE__, kStdNandFile, assertText);
    NANDHardwareAPI& fpga = *m_NandAPI_p;
    fpga.SD_MassStorageWaitDone();
    fpga.SD_MassStorageLoad(pages);
    stream.loaded += int(kStreamPageBytes) * pages;
    stream.pagesLoaded += u32(pages);
}

// ---- the run ---------------------------------------------------------------------

OP_RESULT_E StdNand::PV_KT(ImagePageInfo& window, AlgorithmTypes::DEV_OP_E kind) {
    RunKind run{OP_PROG_FAIL, "Program"};
    if (kind == AlgorithmTypes::VERIFY) {
        run = {OP_VERIFY_FAIL, "Verify "};
    } else if (kind == AlgorithmTypes::BLANKCHECK) {
        run = {OP_VERIFY_FAIL, "Blank  "};
    } else if (kind != AlgorithmTypes::PROGRAM) {
        ExcErrorMsg(ERR_ASSERT, __LINE__, kStdNandFile, nullptr);
    }

    const u32 endBlock = WindowEndBlock(window, SchemeBlocksFor(HostOperation()));
    const u32 windowEnd = window.first_blk + window.num_blks;
    dbgprintf("StdNand::PV_KT runs blk %d to %d\n", int(window.first_blk), int(endBlock - 1));

    // A run over another stream position than the last one catches up: it
    // consumes its whole window from the stream, whatever fails.
    const u64 position = window.HasStreamPos() ? window.stream_pos : window.BegOffsetGet();
    const bool catchUp = position != m_KTStreamPos;
    KtStream stream{};
    KT_Seek(position, stream.loaded, stream.required, stream.spare, stream.offset);

    NANDHardwareAPI& fpga = *m_NandAPI_p;
    OP_RESULT_E result = OP_PASS;
    if (ResetDevice() != 0) result = OP_PROG_FAIL;
    ChipEnable(0);
    if (m_FlashAPI_p->SysEvtChk() != 0) result = OP_ABORTED;
    if (window.first_blk < endBlock) {
        dbgprintf("StdNand::%s_KT() blk %d to %d\n", run.name, int(window.first_blk), int(endBlock - 1));
    }
    fpga.SM_Clear();

    KtPosition at{window.first_blk, 0};
    for (; result == OP_PASS && at.block < endBlock; ++at.block, at.page = 0) {
        const u32 block = at.block;
        if (StopRequested(result)) break;
        if (!m_FlashAPI_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, block)) {
            // The stream carries every block of the window: a block the host
            // did not select is passed over, so the next one gets its own bytes.
            KT_PassBlock(stream, 0, nullptr, "assert failed: nNumPages_MS > 0");
            continue;
        }
        u32 leftOut = 0;
        if (kind == AlgorithmTypes::VERIFY) {
            SetBlockVerifyLimits(block);
            leftOut = SpareWordsLeftOut(block);
        }
        BlockPlace place = PlaceOfBlock(block);
        result = OnEachDieOf(place.dieIndex, [&] {
            return KT_RunBlock(window, kind, run.failure, catchUp, block, place.dieBlocks, leftOut, stream, at.page);
        });
        if (result != OP_PASS) break;
    }

    if (catchUp && at.block < windowEnd) KT_Drain(run.name, at, windowEnd, stream);

    fpga.SD_MassStorageWaitDone();
    fpga.KT_MassStorageSetAddrWrapMode(0);
    fpga.SD_MassStorageSetNumPages(16);
    fpga.SM_ResetSwitchMask();
    m_KTStreamPos = position;
    if (stream.pagesLoaded != 0) {
        u64 one = 1, consumed = position + u64(kStreamPageBytes) * stream.pagesLoaded, zero = 0;
        m_FlashAPI_p->StreamControl(2, &one, &consumed, &zero);
    }

    // A verify run ends with the program status check too.
    return FinishProgramPass(result);
}

// One block of the run on the current die. `pagesDone` counts the pages of
// the block whose stream bytes were passed; a run that stops inside the block
// leaves it there for the drain.
OP_RESULT_E StdNand::KT_RunBlock(ImagePageInfo& window, AlgorithmTypes::DEV_OP_E kind, OP_RESULT_E failure,
                                 bool catchUp, u32 block, u32 dieBlocks[MAX_SOCKETS], u32 leftOut, KtStream& stream,
                                 u32& pagesDone) {
    NANDHardwareAPI& fpga = *m_NandAPI_p;
    GangRead();
    fpga.SM_SetSwitchMask(2, 0);
    CompareMaskSet(m_DefaultBBMarkMask);
    bool bank = false;
    u32 started = kNoPageStarted;
    pagesDone = 0;
    KT_Refill(stream, m_PageBytes, "assert failed: nNumPages_MS > 0");

    OP_RESULT_E result = OP_PASS;
    for (u32 page = 0; result == OP_PASS && page < m_PagesPerBlock; ++page) {
        // The stream stays one page ahead of the page engine.
        if (page + 1 < m_PagesPerBlock) KT_Refill(stream, m_PageBytes, "assert failed: nNumPages_MS > 0");
        const u32 words = m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
        if (words != m_PageWords) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "KT des not support  partial page yet\n");
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        u8* data[MAX_SOCKETS] = {nullptr, nullptr, nullptr, nullptr};
        m_bb_mgr_p->PageDataGet(block, page, mode, data, window);
        if (mode == BadBlockMgr::DATA_MODE_SHARED) {
            KT_CheckPageInWindow(window, block, page, data[0]);
        } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
            KT_RunSchemeOnOwnPage(block, page);
        } else {
            ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, nullptr);
        }

        u32 address[5];
        GenerateDevAddr(dieBlocks, page, address);
        fpga.SM_SetNandAddr(address, bank);
        result = KT_CollectPage(kind, failure, catchUp, block, started, "Prog/Verify fail @ blk %d, page %d\n");
        if (result != OP_PASS) break;

        if (mode == BadBlockMgr::DATA_MODE_SHARED) {
            fpga.KT_StartOp(kind, words - leftOut, stream.offset, true, catchUp, bank);
            started = page;
        } else {
            result = KT_PagePerSocket(kind, catchUp, block, dieBlocks, page, data, words - leftOut);
        }
        stream.offset += m_PageBytes;
        pagesDone = page + 1;
        bank = !bank;
    }
    if (result == OP_PASS) {
        result = KT_CollectPage(kind, failure, catchUp, block, started, "Final Prog/Verify fail @ blk %d, page %d\n");
    }
    fpga.SM_ResetSwitchMask();
    return result;
}

// Collects the result of the page started last (`started`), if any, and
// reports its failing sockets straight to the host with that page's address.
OP_RESULT_E StdNand::KT_CollectPage(AlgorithmTypes::DEV_OP_E kind, OP_RESULT_E failure, bool catchUp, u32 block,
                                    u32& started, const char* trace) {
    if (started == kNoPageStarted) return OP_PASS;
    const u32 page = started;
    started = kNoPageStarted;
    u16 failing = m_NandAPI_p->SM_VerData_GetResult();
    if (failing != 0 && kind == AlgorithmTypes::VERIFY) failing = ProcessVerifyBitFail(block, page, failing, nullptr);
    if (failing == 0) return OP_PASS;
    dbgprintf(trace, int(block), int(page));
    const bool socketsLeft = m_FlashAPI_p->SocketFail(kind, u8(failing), DeviceAddrCompute(block, page), 0);
    return socketsLeft || catchUp ? OP_PASS : failure;
}

// A page with its own data per socket, written or compared by the engine
// itself with the page engine's switches reset.
OP_RESULT_E StdNand::KT_PagePerSocket(AlgorithmTypes::DEV_OP_E kind, bool catchUp, u32 block,
                                      u32 dieBlocks[MAX_SOCKETS], u32 page, u8* data[MAX_SOCKETS], u32 words) {
    NANDHardwareAPI& fpga = *m_NandAPI_p;
    fpga.SM_ResetSwitchMask();
    // Catching up, a failure that leaves no socket does not end the run; a
    // failed set-up does.
    OP_RESULT_E result = OP_PASS;
    if (kind == AlgorithmTypes::PROGRAM) {
        result = ProgramPagePerSocket(block, dieBlocks, page, data, words);
        if (result == OP_PROG_FAIL && catchUp) result = OP_PASS;
    } else if (kind == AlgorithmTypes::VERIFY) {
        if (VerifyReadSetUp(block, dieBlocks, page) != 0) return OP_ADDR_FAIL;
        result = PageVerifySet(block, page, data, words);
        if (result == OP_VERIFY_FAIL && catchUp) result = OP_PASS;
    }
    fpga.SM_SetSwitchMask(2, 0);
    return result;
}

// A shared page must be the window's own bytes at the page's place: the
// page engine takes the bytes from the stream, not from the scheme.
void StdNand::KT_CheckPageInWindow(ImagePageInfo& window, u32 block, u32 page, const u8* data) {
    const u64 imageOffset = (u64(block) * m_PagesPerBlock + page) * m_PageBytes;
    const u64 windowOffset = window.BegOffsetGet();
    if (data && window.beg_data_p && imageOffset >= windowOffset) {
        const u64 expected = u64(reinterpret_cast<std::uintptr_t>(window.beg_data_p)) + (imageOffset - windowOffset);
        if (u64(reinterpret_cast<std::uintptr_t>(data)) == expected) return;
    }
    dbgprintf("This special BBM might can't run with KT\n");
    ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "buf_p != data_pp[0]");
}

// Lets a per-socket scheme build its page once more over a one-page window of
// the engine's own, which tells whether the scheme fills whole pages.
void StdNand::KT_RunSchemeOnOwnPage(u32 block, u32 page) {
    ImagePageInfo onePage;
    CreatePseudoImagePageInfo(onePage, int(block), int(page));
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    u8* data[MAX_SOCKETS] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(block, page, mode, data, onePage);
    DestroyPseudoImagePageInfo(onePage);
}

// Consumes the rest of the window's stream after a catch-up run stopped
// early: first the pages left in the block the run stopped in, then every
// later block of the window. The bytes go into a buffer of the engine's own;
// stop requests and socket states do not matter here.
void StdNand::KT_Drain(const char* name, KtPosition from, u32 windowEnd, KtStream& stream) {
    dbgprintf("StdNand::%s_KT() blk %d to %d - Calc CRC\n", name, int(from.block), int(windowEnd - 1));
    u8* sink = static_cast<u8*>(HostAlloc(m_PageBytes));
    if (!sink) ExcErrorMsg(ERR_SETTINGS, __LINE__, kStdNandFile, "No Enough Memory!");
    for (u32 block = from.block; block < windowEnd; ++block) {
        KT_PassBlock(stream, block == from.block ? from.page : 0, sink, "assert failed: nNumPages_MS>0");
        if (stream.loaded != stream.required) {
            HostFree(sink);
            ExcErrorMsg(ERR_ASSERT, __LINE__, kStdNandFile, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
        }
    }
    HostFree(sink);
}

// Moves the stream past a block's pages from `fromPage` on, copying each into
// `sink` when given. A block begun part-way already asked for its next page.
void StdNand::KT_PassBlock(KtStream& stream, u32 fromPage, u8* sink, const char* assertText) {
    if (fromPage == 0) KT_Refill(stream, m_PageBytes, assertText);
    for (u32 page = fromPage; page < m_PagesPerBlock; ++page) {
        if (page + 1 < m_PagesPerBlock) KT_Refill(stream, m_PageBytes, assertText);
        if (sink) m_NandAPI_p->KT_CopyBRAMBuffer(sink, m_PageBytes, stream.offset, true);
        stream.offset += m_PageBytes;
    }
}

// ---- the engine's one-page windows -----------------------------------------------

int StdNand::CreatePseudoImagePageInfo(ImagePageInfo& window, int block, int page) {
    const u64 offset = (u64(u32(block)) * m_PagesPerBlock + u32(page)) * m_PageBytes;
    std::memset(&window, 0, sizeof window);
    window.beg_data_p = static_cast<u8*>(HostAlloc(m_PageBytes));
    if (!window.beg_data_p) ExcErrorMsg(ERR_ASSERT, __LINE__, kStdNandFile, "assert failed: impi.beg_data_p != NULL");
    std::memset(window.beg_data_p, kGuardByte, m_PageBytes);
    dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", block, page, unsigned(u32(offset)));
    window.first_blk = u32(block);
    window.end_data_p = window.beg_data_p + m_PageBytes - 1;
    window.BegOffsetSet(offset);
    window.stream_pos = offset;
    window.num_blks = 1;
    window.info_b0 = 0;
    window.info_b1 = 1;
    window.info_h0 = 1;
    window.info_h1 = 1;
    window.info_b2 = 0;
    window.paging_kind = ImagePageInfo::kEngineWindow;
    return 1;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& window) {
    const u32 length = m_PageBytes;
    const u8* bytes = window.beg_data_p;
    u32 leading = 0;
    while (leading < length && bytes[leading] == kGuardByte) ++leading;
    u32 trailing = 0;
    while (trailing < length && bytes[length - 1 - trailing] == kGuardByte) ++trailing;
    HostFree(window.beg_data_p);
    window.beg_data_p = nullptr;
    window.end_data_p = nullptr;
    if (leading >= kGuardRun || trailing >= kGuardRun) {
        ExcErrorMsg(ERR_LAYOUT, __LINE__, kStdNandFile, "KT not compatible with this BBM\n");
    }
}
