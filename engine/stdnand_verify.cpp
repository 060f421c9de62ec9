// Verify and read: the host's Verify and Read, the standard-path verify
// loops, the page compares every path uses, the bit-error budget, the
// address words of the FPGA fast mode, and the read and verify of the
// one-time-programmable area.
#include <algorithm>
#include <vector>

#include "NANDAPI.h"

#include "ModuleNames.h"
#include "RegAccess.h"
#include "StdNandSupport.h"
#include "ose.h"
#include "stdnand.h"

namespace {

int DifferingBits(u16 a, u16 b, u16 lanes) {
    u16 diff = u16((a ^ b) & lanes);
    int bits = 0;
    for (; diff != 0; diff = u16(diff & (diff - 1))) ++bits;
    return bits;
}

// A page buffer as device words for the 16-bit compares: big-endian pairs
// of bytes, the board's own order.
std::vector<u16> DeviceWords(const u8* data, u32 words) {
    std::vector<u16> out(words);
    for (u32 w = 0; w < words; ++w) out[w] = u16(data[2 * w] << 8 | data[2 * w + 1]);
    return out;
}

}  // namespace

// ---- the host operation ----------------------------------------------------

int StdNand::Verify(ImagePageInfo& window) {
    SwitchToDie(0, nullptr);
    const OP_RESULT_E result = WindowOperation(window, AlgorithmTypes::VERIFY);
    m_FirstOpFlags &= u8(~0x02);
    return result;
}

// ---- the standard path -------------------------------------------------------

OP_RESULT_E StdNand::Verify_Std(ImagePageInfo& window) {
    dbgprintf("StdNand::Verify() blk %d to %d\n", int(window.first_blk),
              int(window.first_blk + window.num_blks - 1));
    const u32 endBlock = WindowEndBlock(window, SchemeBlocksFor(HostOperation()));
    ChipEnable(0);

    OP_RESULT_E result = OP_PASS;
    for (u32 block = window.first_blk; result == OP_PASS && block < endBlock; ++block) {
        if (!m_FlashAPI_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, block + m_StartBlockOffset)) continue;
        if (StopRequested(result)) break;
        BlockPlace place = PlaceOfBlock(block);
        result = OnEachDieOf(place.dieIndex, [&] {
            return VerifyBlock_Std(window, block, place.dieBlocks) != OP_PASS ? OP_VERIFY_FAIL : OP_PASS;
        });
    }
    if (ResetDevice() != 0) result = OP_VERIFY_FAIL;
    return result;
}

OP_RESULT_E StdNand::VerifyBlock_Std(ImagePageInfo& window, u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS]) {
    SetPageErrorLimit(logicalBlock);
    if (u32(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(int(logicalBlock))) < 0x0FFFFFFFu) {
        dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
        ExcErrorMsg(ERR_LAYOUT, __LINE__, kStdNandFile, "TotallyErrorBitsAllowedInBlock not supported on QXI");
    }
    const u32 leftOut = SpareWordsLeftOut(logicalBlock);

    OP_RESULT_E result = OP_PASS;
    for (u32 page = 0; result == OP_PASS && page < m_PagesPerBlock; ++page) {
        SchemePage scheme = PageFromScheme(window, logicalBlock, page);
        if (scheme.sockets == 0) continue;
        const bool someSockets = scheme.sockets != 0x0F;
        if (someSockets) SetDutsState(scheme.sockets);

        if (VerifyReadSetUp(logicalBlock, dieBlocks, page) != 0) {
            result = OP_ADDR_FAIL;
        } else {
            const u32 compared = scheme.words > leftOut ? scheme.words - leftOut : 0;
            if (scheme.mode == BadBlockMgr::DATA_MODE_SHARED) {
                result = PageVerifyGang(logicalBlock, page, scheme.data[0], compared);
            } else if (scheme.mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
                result = PageVerifySet(logicalBlock, page, scheme.data, compared);
            }
        }
        if (someSockets) SetDutsState(0xFF);
    }
    if ((m_DevParms_p->m_OptFlags2 & OptFlags2::DIE_RESET_AFTER_VERIFY) && ResetDie() != 0) result = OP_VERIFY_FAIL;
    return result;
}

// The page limit of a block: the smaller of the setting and the scheme's
// limit, compared unsigned, so the scheme's -1 leaves the setting.
void StdNand::SetPageErrorLimit(u32 logicalBlock) {
    const u32 schemeLimit = u32(m_bb_mgr_p->ErrorBitsAllowedPerSector(int(logicalBlock)));
    m_ErrBitsAllowedPage = schemeLimit < m_ErrBitsSetting ? schemeLimit : m_ErrBitsSetting;
}

// Words at the end of each page a verify leaves out: the spare area of a
// block with an expected on-chip ECC state.
u32 StdNand::SpareWordsLeftOut(u32 logicalBlock) {
    return QueryExpOnChipECCState(int(logicalBlock)) != 0 ? m_SpareSize : 0;
}

// Sets a page up for reading its data from column 0. Large-page devices:
// read command, address, confirm 0x30, wait for ready, then 0x00 to leave the
// status output (and 0x30 again when the device flags ask for it); small-page
// devices repeat the read command after the busy wait. 0 ready, 1 no socket
// left or the command set-up failed.
int StdNand::PageReadSetUp(u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS], u32 page, bool maskInterrupts,
                           bool confirmAgain) {
    const u32 options = m_DevParms_p->m_OptFlags1;
    if (!IsLargePage()) {
        return BlkAddSet(NandCmd::READ, true, logicalBlock, dieBlocks, page, m_read_timeout, false) != 0 ? 1 : 0;
    }
    u32 interrupts = maskInterrupts ? IoInterruptsMask() : 0;
    if (BlkAddSet(NandCmd::READ, false, logicalBlock, dieBlocks, page, m_read_timeout, false) != 0) {
        if (maskInterrupts) IoInterruptsRestore(interrupts);
        return 1;
    }
    CommandCycle(NandCmd::READ_CONFIRM);
    if (maskInterrupts) IoInterruptsRestore(interrupts);
    if (BusyWait(int(m_read_timeout), AlgorithmTypes::READ, int(DeviceAddrCompute(logicalBlock, page)), true) != 0) {
        return 1;
    }
    CommandCycle(NandCmd::READ);
    if (confirmAgain && (options & OptFlags1::MASKED_8BIT_DATA)) CommandCycle(NandCmd::READ_CONFIRM);
    ShortSpin(10);
    return 0;
}

// The read set-up of a page to be compared: interrupts masked around the
// command when the device flags ask for it, the confirm repeated.
int StdNand::VerifyReadSetUp(u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS], u32 page) {
    return PageReadSetUp(logicalBlock, dieBlocks, page, (m_DevParms_p->m_OptFlags3 & 0x40000000u) != 0, true);
}

// ---- page compares -------------------------------------------------------------

OP_RESULT_E StdNand::PageVerifyGang(u32 logicalBlock, u32 page, u8* data, u32 words) {
    CompareMaskSet(m_DefaultBBMarkMask);
    NANDHardwareAPI& fpga = *m_NandAPI_p;
    const int limit = int(m_ErrBitsAllowedPage);
    u32 positions[MAX_SOCKETS] = {0, 0, 0, 0};
    u16 failing;
    if (limit != 0) {
        if (m_DataWidth == 8) {
            failing = fpga.DataCompareBuff8(data, words, limit, positions);
        } else {
            failing = fpga.DataCompareBuff16(DeviceWords(data, words).data(), words, limit, positions);
        }
        int counts[MAX_SOCKETS];
        int* countOf[MAX_SOCKETS];
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            counts[s] = int(positions[s] >> 24);
            countOf[s] = &counts[s];
        }
        ProcessVerifyBitFail(logicalBlock, page, 0, countOf);
    } else if (m_DataWidth == 8) {
        failing = fpga.DataCompareBuff8(data, words);
    } else {
        failing = fpga.DataCompareBuff16(DeviceWords(data, words).data(), words);
    }
    if (failing == 0) return OP_PASS;

    OP_RESULT_E result = OP_PASS;
    if (!MisCompare(AlgorithmTypes::VERIFY, u8(failing), DeviceAddrCompute(logicalBlock, page), CompareDataReadBack())) {
        result = OP_VERIFY_FAIL;
    }
    if (limit != 0) {
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            if (!(failing & (1u << s))) continue;
            StdNandLogf("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", s,
                        int(positions[s] >> 24), int(positions[s] & 0x00FFFFFF), int(logicalBlock), int(page));
        }
    }
    return result;
}

// Per-socket compare: each socket's output is compared with its own register.
// The bit errors of a page are counted per socket; a socket is judged (and
// its block budget charged) only for the errors of the word just read, so
// errors judged at an earlier word are never charged again.
OP_RESULT_E StdNand::PageVerifySet(u32 logicalBlock, u32 page, u8* data[MAX_SOCKETS], u32 words) {
    const u16 lanes = m_DataWidth == 8 ? 0x00FF : 0xFFFF;
    int counts[MAX_SOCKETS] = {0, 0, 0, 0};
    CompareMaskSet(m_DefaultBBMarkMask);
    for (u32 w = 0; w < words; ++w) {
        u16 expected[MAX_SOCKETS];
        for (int s = 0; s < MAX_SOCKETS; ++s) expected[s] = data[s] ? DeviceWordAt(data[s], w) : u16(0);
        const u16 differing = m_NandAPI_p->PerSocketCompare(expected);
        if (differing == 0) continue;

        int fresh[MAX_SOCKETS] = {0, 0, 0, 0};
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            if (!(differing & (1u << s)) || !data[s] || u32(counts[s]) > m_ErrBitsAllowedPage) continue;
            fresh[s] = DifferingBits(expected[s], IoRead16(m_DutDataReg_p[s]), lanes);
            counts[s] += fresh[s];
        }
        bool judged[MAX_SOCKETS];
        for (int s = 0; s < MAX_SOCKETS; ++s) judged[s] = fresh[s] > 0;
        const u16 failing = JudgeBitErrors(logicalBlock, page, 0, judged, counts, fresh);
        if (failing == 0) continue;
        if (m_ErrBitsAllowedPage != 0) {
            for (int s = 0; s < MAX_SOCKETS; ++s) {
                if (!(failing & (1u << s))) continue;
                StdNandLogf("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", s,
                            counts[s], int(w), int(logicalBlock), int(page));
            }
        }
        if (!MisCompare(AlgorithmTypes::VERIFY, u8(failing), DeviceAddrCompute(logicalBlock, page) + w, 0)) {
            return OP_VERIFY_FAIL;
        }
    }
    return OP_PASS;
}

u16 StdNand::ProcessVerifyBitFail(u32 logicalBlock, u32 page, u16 failMask, int* counts[MAX_SOCKETS]) {
    bool examined[MAX_SOCKETS] = {false, false, false, false};
    int errors[MAX_SOCKETS] = {0, 0, 0, 0};
    if (counts) {
        for (int s = 0; s < MAX_SOCKETS; ++s) {
            errors[s] = counts[s] ? *counts[s] : 0;
            examined[s] = errors[s] > 0;
        }
        return JudgeBitErrors(logicalBlock, page, 0, examined, errors, errors);
    }
    const u32 bitErrors = m_NandAPI_p->SM_BitErrorsGet();
    if (bitErrors == 0) return failMask;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        examined[s] = (failMask & (1u << s)) && !(failMask & (1u << (s + 4)));
        errors[s] = int((bitErrors >> (4 * s)) & 0xF);
    }
    return JudgeBitErrors(logicalBlock, page, failMask, examined, errors, errors);
}

// Judges each examined socket against the page limit and its block budget,
// and charges the budget with `charges`: a socket passes when its page count
// is within the limit and its new errors within what the block has left.
u16 StdNand::JudgeBitErrors(u32 logicalBlock, u32 page, u16 failMask, const bool examined[MAX_SOCKETS],
                            const int counts[MAX_SOCKETS], const int charges[MAX_SOCKETS]) {
    u16 mask = failMask;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!examined[s]) continue;
        const u32 count = u32(counts[s]);
        const u32 charge = u32(charges[s]);
        const int socket = 4 - s;
        if (count <= m_ErrBitsAllowedPage && charge <= m_BlockErrBitsLeft[s]) {
            mask = u16(mask & ~(1u << s));
            dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)", int(logicalBlock), int(page), socket,
                      int(count));
        } else {
            mask = u16(mask | (1u << s));
            StdNandLogf("Verify blk %d page %d - fail Skt%d (%d bit-errors)", int(logicalBlock), int(page), socket,
                        int(count));
        }
        if (m_BlockErrBitsLeft[s] >= charge) {
            m_BlockErrBitsLeft[s] -= charge;
        } else {
            StdNandLogf("Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this "
                        "block)",
                        int(logicalBlock), int(page), socket, int(count), int(m_BlockErrBitsLeft[s]));
            m_BlockErrBitsLeft[s] = 0;
        }
    }
    return mask;
}

// ---- fast-mode address words -----------------------------------------------------

void StdNand::GenerateDevAddr(u32 dieBlocks[MAX_SOCKETS], u32 page, u32 words[5]) {
    if (m_AleStyle > 7) return;
    u32 rowBytes[3] = {0, 0, 0};
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u32 row = page + dieBlocks[s] * m_PagesPerBlock;
        for (int k = 0; k < 3; ++k) rowBytes[k] |= ((row >> (8 * k)) & 0xFF) << (8 * s);
    }
    if (m_AleStyle <= 1) {
        words[0] = 0;
        words[1] = rowBytes[0];
        words[2] = rowBytes[1];
        words[3] = rowBytes[2];
        words[4] = 0;
    } else {
        words[0] = 0;
        words[1] = 0;
        words[2] = rowBytes[0];
        words[3] = rowBytes[1];
        words[4] = rowBytes[2];
    }
}

// ---- read ----------------------------------------------------------------------

int StdNand::Read(ImagePageInfo& window) {
    const u32 endBlock = WindowEndBlock(window, m_bb_mgr_p->NumBlocksReadGet());
    dbgprintf("StdNand::Read()  blk %d to %d\n", int(window.first_blk), int(endBlock) - 1);
    m_bReadDone = true;
    SwitchToDie(0, nullptr);
    ChipEnable(0);

    OP_RESULT_E result = OP_PASS;
    for (u32 block = window.first_blk; result == OP_PASS && block < endBlock; ++block) {
        if (StopRequested(result)) break;
        BlockPlace place = PlaceOfBlock(block);
        result = OnEachDieOf(place.dieIndex, [&] {
            for (u32 page = 0; page < m_PagesPerBlock; ++page) {
                u8* buffer = nullptr;
                const u32 words = m_bb_mgr_p->NumWordsReadPerPageGet(block, page);
                m_bb_mgr_p->PageDataGetRead(block, page, buffer, window);
                if (!buffer) continue;
                m_FlashAPI_p->ReadPhaseSet(1);
                if (PageReadSetUp(block, place.dieBlocks, page, false, true) != 0) return OP_READ_FAIL;
                m_FlashAPI_p->ReadPhaseSet(2);
                SingleSocketRead(buffer, words);
            }
            return OP_PASS;
        });
    }
    if (result == OP_PASS && m_pOTPInfo) result = ReadOTP(window);
    m_FlashAPI_p->ReadPhaseSet(1);
    if (ResetDevice() != 0) result = OP_READ_FAIL;
    m_FlashAPI_p->ReadPhaseSet(2);
    if (result == OP_PASS) m_bb_mgr_p->NewImageDataNotify();
    return result;
}

// ---- one-time-programmable area -----------------------------------------------------

OP_RESULT_E StdNand::ReadOTP(ImagePageInfo& window) {
    return OtpSectorsAccess(OTP_READ, &window);
}

OP_RESULT_E StdNand::VerifyOTP(ImagePageInfo& window) {
    return OtpSectorsAccess(OTP_VERIFY, &window);
}

// Length of a sector in data words.
u32 StdNand::SectorWords(u32 sector) {
    if (m_DevSectors_p) return m_DevSectors_p[sector].m_End - m_DevSectors_p[sector].m_Start + 1;
    const DEVSECTORGROUPS* groups = GetDevSectorGroups();
    if (!groups) return 0;
    u32 before = 0;
    for (const DEVSECTORGROUPS* g = groups; g->m_NumSectors != 0 && g->m_SectorSize != 0; ++g) {
        if (sector < before + g->m_NumSectors) return u32(g->m_SectorSize);
        before += g->m_NumSectors;
    }
    return 0;
}

// Every OTP sector the operation covers: a window operation handles the
// sectors the window covers and the host selects; the blank check those the
// host selects, or all when "Force OTP Blank Check" is on. Per die: reset,
// the entry commands, the addressed command with the sector's column, the
// confirm commands, then the transfer.
OP_RESULT_E StdNand::OtpSectorsAccess(OtpAccess access, ImagePageInfo* window) {
    const NAND_OTP_Info& otp = *m_pOTPInfo;
    const OP_RESULT_E resetFailure = access == OTP_PROGRAM ? OP_PROG_FAIL : OP_READ_FAIL;
    const u32 bytesPerWord = m_DataWidth / 8;
    OP_RESULT_E result = OP_PASS;
    for (u32 i = 0; result == OP_PASS && i < otp.m_NumOTPSectors; ++i) {
        const NAND_OTP_Sector& sector = otp.m_Sectors[i];
        const u32 index = sector.m_SectorIndex;
        bool handled = m_FlashAPI_p->GetBlockFlag(BLOCK_FLAG_PROGRAM, index);
        if (access == OTP_BLANKCHECK) {
            handled = handled || m_bForceOTPBlankCheck;
        } else {
            handled = handled && index >= window->first_blk && index < window->first_blk + window->num_blks;
        }
        if (!handled) continue;
        if (access == OTP_READ) dbgprintf("StdNand::ReadOTP() sector #%d\n", int(i));
        if (access == OTP_VERIFY) dbgprintf("StdNand_MT29FOTP::VerifyOTP() sector #%d\n", int(i));
        if (access == OTP_PROGRAM) dbgprintf("StdNand::ProgramOTP() sector #%d\n", int(i));

        const u32 words = SectorWords(index);
        u8* image = nullptr;
        if (window) {
            const u32 from = (SectorFirstByte(index) - SectorFirstByte(window->first_blk)) * m_DataWidth / 8;
            image = window->beg_data_p + from;
            // The sector's data must lie inside the window.
            if (!window->end_data_p || window->end_data_p < window->beg_data_p ||
                u32(window->end_data_p - window->beg_data_p) + 1 < from + words * bytesPerWord) {
                ExcErrorMsg(ERR_SCHEME, __LINE__, kStdNandFile, nullptr);
            }
        }
        u32 dieBlocks[MAX_SOCKETS];
        u32 dieIndex[MAX_SOCKETS];
        BlockNumTranslate(sector.m_Block, nullptr, dieBlocks, dieIndex);
        const u32 address = DeviceAddrCompute(dieBlocks[0], sector.m_Page) + sector.m_Column;

        result = OnEachDieOf(dieIndex, [&] {
            ChipEnable(0);
            if (ResetDie() != 0) return resetFailure;
            if (access == OTP_READ && i == 0) m_FlashAPI_p->LongDelay(50000);
            ChipEnable(0);
            const u32 entries = otp.m_NumEntryCmds < 14 ? otp.m_NumEntryCmds : 14;
            for (u32 k = 0; k < entries; ++k) CommandCycle(otp.m_EntryCmds[k]);
            CommandCycle(access == OTP_PROGRAM ? 0x80 : 0x00);
            if (m_DevParms_p->m_OptFlags1 & OptFlags1::CE_PULSE_AFTER_COMMAND) ChipEnablePulse();
            AddressCycles(dieBlocks, sector.m_Page, sector.m_Column, false);
            if (access == OTP_PROGRAM) {
                OtpWordsTransfer(access, image, words);
                if (otp.m_OTPFlags & 0x2) CommandCycle(otp.m_OTPProgConfirmCmd);
            } else if (otp.m_OTPFlags & 0x1) {
                CommandCycle(otp.m_OTPReadConfirmCmd);
            }
            ChipEnable(0);
            m_FlashAPI_p->ShortDelay(5);
            if (access == OTP_READ) OtpWordsTransfer(access, image, words);
            if (access == OTP_VERIFY || access == OTP_BLANKCHECK) return OtpWordsCompare(access, image, words, address);
            return OP_PASS;
        });
    }
    if (access == OTP_BLANKCHECK && result == OP_PASS) {
        dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
    }
    return result;
}

// Moves a sector's words between the image and the device: a program writes
// them to every socket, a read takes them from the single-socket port.
void StdNand::OtpWordsTransfer(OtpAccess access, u8* image, u32 words) {
    const u32 bytesPerWord = m_DataWidth / 8;
    if (access == OTP_PROGRAM) {
        if (bytesPerWord == 1) {
            m_NandAPI_p->DataWriteBuff8(image, words);
        } else {
            m_NandAPI_p->DataWriteBuff16(DeviceWords(image, words).data(), words);
        }
        return;
    }
    SingleSocketRead(image, words);
}

// Reads `words` device words from the single-socket data port into a
// buffer: a byte each on 8-bit devices, big-endian pairs on 16-bit devices.
void StdNand::SingleSocketRead(u8* into, u32 words) {
    const u32 bytesPerWord = m_DataWidth / 8;
    u16 run[256];
    for (u32 done = 0; done < words;) {
        const u32 count = std::min<u32>(words - done, 256);
        m_NandAPI_p->SingleSocketReadRun(run, count);
        for (u32 w = 0; w < count; ++w, into += bytesPerWord) {
            if (bytesPerWord == 1) {
                into[0] = u8(run[w]);
            } else {
                into[0] = u8(run[w] >> 8);
                into[1] = u8(run[w]);
            }
        }
        done += count;
    }
}

// Compares a sector word by word: with the image (verify) or with all ones
// (blank check). Failing sockets are reported with the sector's address plus
// the word index.
OP_RESULT_E StdNand::OtpWordsCompare(OtpAccess access, const u8* image, u32 words, u32 address) {
    if (access == OTP_BLANKCHECK) {
        CompareSet(0xFFFF, m_DefaultBBMarkMask);
        return ErasedWordsCheck(words, address) ? OP_PASS : OP_BLANK_FAIL;
    }
    CompareMaskSet(m_DefaultBBMarkMask);
    for (u32 k = 0; k < words; ++k) {
        // 8-bit devices compare byte k; 16-bit devices the first byte of word k.
        const u16 expected = m_DataWidth == 8 ? image[k] : image[2 * k];
        CompareDataSet(expected);
        const u16 differing = GangRead();
        if (differing != 0 && !MisCompare(AlgorithmTypes::VERIFY, u8(differing), address + k, expected)) {
            return OP_VERIFY_FAIL;
        }
    }
    return OP_PASS;
}
