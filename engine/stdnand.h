// The NAND programming engine: carries out every host operation on the
// devices of all active sockets at once through the NAND programming FPGA,
// with the selected bad-block scheme deciding where each image block goes.
//
// One class, several implementation files by area: stdnand.cpp (object,
// small host operations), stdnand_init.cpp (Initialize and settings),
// stdnand_access.cpp (command, address and status primitives, sockets, dies,
// failure reports), stdnand_power.cpp (power-up, identification,
// power-down), stdnand_bbscan.cpp (bad-block mark scan, image mark checks),
// stdnand_marks.cpp (writing bad-block marks), and the program, verify,
// read, erase, blank-check, fast and streamed paths.
#pragma once

#include "AlgorithmTypes.h"
#include "BadBlockMgr.h"
#include "DevRecords.h"
#include "FlashAlg64.h"
#include "ImagePageInfo.h"
#include "StdNandParams.h"
#include "Types.h"

class NANDHardwareAPI;
struct NAND_API_PARMS;

class StdNand : public FlashAlg64 {
public:
    // Each form takes its storage from the aligned object buffer and answers
    // null when the buffer has none (before a host is registered the buffer
    // only traces its errors).
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* params,
                              bool use8BitMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                              u32 limit1, u32 limit2, u32 limit3, u32 limit4, u32 limit5, bool use8BitMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, u32 limit1, u32 limit2, u32 limit3, u32 limit4, u32 limit5,
                              bool use8BitMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, NandDieInfo* dies, u32 limit1, u32 limit2, u32 limit3, u32 limit4,
                              u32 limit5, bool use8BitMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                              NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                              AlgorithmTypes::ALGO_TYPE_E type, u64 limit1, u64 limit2, u64 limit3, u64 limit4,
                              u64 limit5, bool use8BitMarking);

    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* params, bool use8BitMarking);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params, NAND_OTP_Info* otp,
            NandDieInfo* dies, u64 limit1, u64 limit2, u64 limit3, u64 limit4, u64 limit5, bool use8BitMarking);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params, NAND_OTP_Info* otp,
            NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, u64 limit1, u64 limit2,
            u64 limit3, u64 limit4, u64 limit5, bool use8BitMarking);
    StdNand(const StdNand&) = delete;
    StdNand& operator=(const StdNand&) = delete;

    // ---- The image-window side of the object (its own table) ----
    ~StdNand() override;
    int Program(ImagePageInfo& window) override;
    int Verify(ImagePageInfo& window) override;
    int VerifySecProt() override;
    int Read(ImagePageInfo& window) override;
    bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) override;
    int ReadSecProt() override;

    // Operations the engine adds; it calls them through its table, so a
    // derived engine can replace any of them.
    virtual void SetUpPrePowerUp();
    virtual void SetUpPostPowerUp();
    virtual OP_RESULT_E ProgStatusCheck();
    virtual OP_RESULT_E GetProgResult(u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS], u32 page);
    virtual OP_RESULT_E EraseBlock(u32 block, u32 dieBlocks[MAX_SOCKETS], u32 devBlocks[MAX_SOCKETS]);
    virtual OP_RESULT_E ProgramBlock_Std(ImagePageInfo& window, u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS]);
    virtual OP_RESULT_E ProgramBlock_SM(ImagePageInfo& window, u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS]);
    virtual OP_RESULT_E VerifyBlock_Std(ImagePageInfo& window, u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS]);
    virtual OP_RESULT_E VerifyBlock_SM(ImagePageInfo& window, u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS]);
    virtual OP_RESULT_E PreProgVeriBlocks();
    // Switches the host's program flags of blocks pre-programmed in the
    // last device cycle back on; every power-up ends with it.
    virtual void PreProgVeriBlocksFlagRestore();
    virtual OP_RESULT_E BlankCheckOTP();
    virtual OP_RESULT_E ProgramOTP(ImagePageInfo& window);
    virtual OP_RESULT_E VerifyOTP(ImagePageInfo& window);
    virtual OP_RESULT_E ReadOTP(ImagePageInfo& window);
    // Device (die) block of a logical block on each socket. With devBlocks
    // the scheme translates blocks in its range; without, the logical block
    // is the device block. Blocks in no die keep their device number.
    virtual bool BlockNumTranslate(u32 logicalBlock, u32 devBlocks[MAX_SOCKETS], u32 dieBlocks[MAX_SOCKETS],
                                   u32 dieIndex[MAX_SOCKETS]);
    // Records and reports failing sockets. False: no socket is left (never
    // while the engine itself holds sockets out).
    virtual bool MisCompare(AlgorithmTypes::DEV_OP_E op, u8 socketMask, u32 address, u16 detail);
    virtual bool CheckDieExist(u32 die, u32 dieOfSocket[MAX_SOCKETS]);
    // Selects a die on the sockets whose block lies on it (all without a
    // list). False: no socket is left.
    virtual bool SwitchToDie(u32 die, u32 dieOfSocket[MAX_SOCKETS]);
    virtual int GetBBMarkPages(int block);
    virtual int GetRealBBMarkPage(int block, int k);

    // ---- The host operations of the flash side ----
    using FlashAlg64::EraseBlock;
    using FlashAlg64::Program;
    using FlashAlg64::Read;
    using FlashAlg64::Verify;
    void Initialize() override;
    u32 AlgoTypeGet() override;
    void PowerUp() override;
    void PowerDown() override;
    int IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Protect() override;

    // ---- Initialization ----
    void InitAPIParams(NAND_API_PARMS* parms);

    // ---- Device access primitives ----
    int BlkAddSet(u8 command, bool waitAndRepeat, u32 block, u32 devBlocks[MAX_SOCKETS], u32 page, u32 pollCount,
                  bool rowOnly);
    int BlkAddSet(u8 command, bool waitAndRepeat, u32 logicalBlock, u32 page, u32 pollCount, bool rowOnly);
    int BusyWait(int pollCount, AlgorithmTypes::DEV_OP_E op, int address, bool report);
    int ResetDie();
    int ResetDevice();
    bool SetDutsState(u32 socketMask);
    void DisableAllDutsExcept(int socket, bool disabled[MAX_SOCKETS]);
    void EnableDutsExcept(int socket, bool disabled[MAX_SOCKETS]);
    u32 DeviceAddrCompute(u32 block, u32 page);
    u8 QueryExpOnChipECCState(int block);
    bool SkipPageAsFree(u32 block, u32 page);
    int CheckPageFree(const u8* data, u32 block, u32 page, u16 words);

    // ---- Power-up, identification ----
    bool IDCheckLoop(int count);

    // ---- Bad-block mark scan and image mark checks ----
    int BadBlockMemUpdate(u8* info);
    u16 SpecialBBmarkCompare(u16* codes);
    bool IsBlockBad(u32 socket, u32 block);
    void AddNewBadBlocksToTable(u8* info);
    void CheckImageBadBlkmark(u32 pageWords, u8* data[MAX_SOCKETS], BadBlockMgr::DATA_MODE_E mode, u32 block,
                              u32 page, u16* codes);

    // ---- Writing bad-block marks ----
    int PageProgramDut(int socket, u32 block, u32 devBlocks[MAX_SOCKETS], int page, u8* data, u32 words);
    void PageProgramGang(u8* data, u32 words);
    void WriteNewBadBlocks();
    void FillBadBlock();
    void MarkBadBlock();
    void SetBadBlockMarks();

    // ---- Program, standard path ----
    OP_RESULT_E Program_Std(ImagePageInfo& window);
    u8 CheckDutlife(BadBlockMgr::DATA_MODE_E mode, const u8* data[MAX_SOCKETS]);
    int CheckBlockFreePages(ImagePageInfo& window, u32 logicalBlock);

    // ---- Verify and read ----
    OP_RESULT_E Verify_Std(ImagePageInfo& window);
    OP_RESULT_E PageVerifyGang(u32 logicalBlock, u32 page, u8* data, u32 words);
    OP_RESULT_E PageVerifySet(u32 logicalBlock, u32 page, u8* data[MAX_SOCKETS], u32 words);
    u16 ProcessVerifyBitFail(u32 logicalBlock, u32 page, u16 failMask, int* counts[MAX_SOCKETS]);
    void GenerateDevAddr(u32 dieBlocks[MAX_SOCKETS], u32 page, u32 words[5]);

    // ---- Erase and blank check ----
    OP_RESULT_E EraseFullDevice();
    OP_RESULT_E EraseUsingBBM();
    OP_RESULT_E BlankCheck_Std();

    // ---- FPGA fast mode ----
    OP_RESULT_E Program_SM(ImagePageInfo& window);
    OP_RESULT_E Verify_SM(ImagePageInfo& window);
    OP_RESULT_E BlankCheck_SM();

    // ---- Streamed path ----
    OP_RESULT_E PV_KT(ImagePageInfo& window, AlgorithmTypes::DEV_OP_E kind);
    int KT_Seek(u64 position, int& loaded, int& required, int& spare, u32& streamOffset);
    int CreatePseudoImagePageInfo(ImagePageInfo& window, int block, int page);
    void DestroyPseudoImagePageInfo(ImagePageInfo& window);

    // ---- Engine state, in declared order ----
    // Open to derived engines and to the tests that drive this one.
    BadBlockMgr* m_bb_mgr_p;
    NANDHardwareAPI* m_NandAPI_p;
    u32 m_AleStyle;
    u32 m_DevBlocks;
    u32 m_NumImageBlocks;
    u32 m_BlkBadMax;
    u64 m_SchemeLimits[5];
    u32 m_StartBlockOffset;
    u64 m_KTStreamPos;
    NAND_OTP_Info* m_pOTPInfo;
    u32 m_PagesPerBlock;
    u32 m_MainSize;
    u32 m_SpareSize;
    u32 m_PageWords;
    u32 m_PageBytes;
    u32 m_read_timeout;
    u32 m_ResetTimeout;
    u32 m_WaitStates;
    u32 m_ErrBitsAllowedPage;
    u32 m_ErrBitsSetting;
    u32 m_BlockErrBitsLeft[MAX_SOCKETS];
    u32 m_pinCE;
    u32 m_pinWE;
    u32 m_pinOE;
    u32 m_pinALE;
    u32 m_pinCLE;
    u32 m_pinSE;
    const char* m_BBTypeFeatureName;
    u16 m_DefaultBBMarkMask;
    u16 m_ReadyBitMask;
    u8 m_DataWidth;
    u32 m_BadBlkmarkOffset;
    u16 m_BBMarkCompMask;
    u8 m_VerifyStep;
    bool m_bUse8BitBadBlockMarking;
    bool m_bKnownAdapter;
    bool m_bCheckBBMarkInImage;
    bool m_bBBMgrReady;
    bool m_bVerifyAfterProg;
    bool m_bResetBeforeProg;
    bool m_bResetBeforeRead;
    bool m_bForceOTPBlankCheck;
    bool m_bReadDone;
    bool m_bProgramDone;
    u8* m_PrimaryBadBlockInfo_p;
    u8* m_SecondaryBadBlockInfo_p;
    u32 m_DutDataReg_p[MAX_SOCKETS];  // bus addresses of FPGA registers 13-16
    u32 m_MarkBadResult;
    int* m_NewBadCounts;
    u32** m_NewBadLists;
    u8* m_MarkPageBuf;
    int m_NumMarkPages;
    u8* m_NewBadInfo_p;
    u32 m_DisabledDutMask;
    NandDieInfo* m_pDieInfo;
    u8 m_FirstOpFlags;
    u32 m_BBHandlingType;
    bool m_bFill00InitialBB;
    u8* m_pPageFreeStatus;
    u16* m_pBlockLastFreeSpaceBgnPage;
    bool m_bSkipFreePages;
    bool m_bSkipLastFreeSpace;
    u32 m_uSdelayBusyPoll;
    u32 m_BBMarkStyle;
    u32 m_BBDetection;
    u8* m_PreProgBlocks;
    bool m_bHardwareECC;
    bool m_bSafetyIDCheckOff;
    int m_NumExtraIDs;
    u16 m_ExtraIDs[10];

    // The one-die table Initialize builds when the device gives none.
    NandDieInfo m_SingleDieInfo;
    // A constructor check failed before a host could take the error.
    bool m_bCtorFailed;

    // Large page (read command, address, confirm 0x30): the device's option
    // flags decide it for every read path.
    bool IsLargePage() const;

private:
    void ConstructFromParams(StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies, u64 limit1,
                             u64 limit2, u64 limit3, u64 limit4, u64 limit5, bool use8BitMarking);
    void CopyParams(const StdNandParamsPins& params);
    void CtorInit();
    void CtorError(u16 line, const char* message);

    // Settings and scheme set-up of Initialize.
    void AllocateBadBlockArrays();
    void ReadMarkSettings();
    void BuildScheme();
    void ReadJobSettings();
    void ReadVerifySettings();
    void ReadFreePageSettings();
    void ReadDetectionStyle();
    void BuildDieTable();
    void TraceDeviceOptions();
    void PrepareBlocksToPreProgram();
    void ApplyStreamedPathRules();
    void ReadExtraIdSettings();

    // Single bus cycles through the FPGA.
    void CommandCycle(u8 command);
    void AddressCycle(u8 address);
    void AddressCyclePerSocket(const u8 bytes[MAX_SOCKETS]);
    void AddressCycles(u32 dieBlocks[MAX_SOCKETS], u32 page, u32 column, bool rowOnly);
    void CompareSet(u16 data, u16 mask);
    void CompareDataSet(u16 data);
    void CompareMaskSet(u16 mask);
    u16 GangRead();
    void ChipEnable(u32 level);
    void ChipEnablePulse();
    void ShortSpin(u32 turns);
    u32 NumDies() const;
    void* HostAlloc(u32 bytes);
    void HostFree(void* buffer);

    // Power-up, identification, power-down.
    void HandBadBlocksToScheme();
    void ReportBadBlocksToScheme();
    void IssueReadId();
    u16 ReadIdBytes(u16& expected);
    u8 RecheckMarks();

    // Mark scan pieces.
    bool SafetyIdCheck(u32 block, int& hitCounter);
    int ScanDefaultStyle(u8* info, int& hitCounter);
    int ReadMarkPageDefault(u32 dieBlocks[MAX_SOCKETS], u32 block, u32 page, u16& hits);
    void TraceMarkValues(u32 block, u32 page, u16 hits);
    void FillMarkPagesWithZeros(u32 block, u32 dieBlocks[MAX_SOCKETS], u8 badSockets);
    int SetUpPageRead(u32 block, u32 dieBlocks[MAX_SOCKETS], u32 page, bool tableStyle);
    void ScanTableStyle();
    void ScanPageCheckStyle(int& hitCounter);
    int EndScanFailed();
    u16 ActiveSocketsByHost();
    bool ImageSpareIsClean(const u8* spare, const u16* codes, int& endIndex);

    // Mark writing pieces.
    void WriteMarkPages(int socket, u32 block, u32 markPages);
    void WriteZeroMarkPages(const u8* badBlocks);
    u8* MarkFillBuffer(u8 fill);
    // Runs `onBadBlock(block, dieBlocks)` for every device block that is bad
    // on some socket (by `badBlocks`, the scanned array unless given), die by
    // die with the die selected on every socket.
    template <class OnBadBlock>
    void OnEachBadBlock(OnBadBlock onBadBlock, const u8* badBlocks = nullptr) {
        if (!badBlocks) badBlocks = m_PrimaryBadBlockInfo_p;
        for (u32 die = 0; die < NumDies(); ++die) {
            SwitchToDie(die, nullptr);
            for (u32 block = m_pDieInfo[die].m_FirstBlock; block <= m_pDieInfo[die].m_LastBlock; ++block) {
                if (!badBlocks[block]) continue;
                u32 dieBlocks[MAX_SOCKETS];
                BlockNumTranslate(block, nullptr, dieBlocks, nullptr);
                onBadBlock(block, dieBlocks);
            }
        }
    }

    int m_ScanOption8;        // the host's option 8, asked at the start of each scan
    int m_MarkPagesCount;     // mark pages per block, counted once from the device flags
    u32 m_PreProgBlockSlots;  // entries of m_PreProgBlocks
    u16 m_CompareMaskShadow;  // last value written to the compare-mask port

    // ---- Helpers every path shares ----
    // Where a logical block lies on each socket: its device block (the
    // scheme's translation), its block inside the die and the die.
    struct BlockPlace {
        u32 devBlocks[MAX_SOCKETS];
        u32 dieBlocks[MAX_SOCKETS];
        u32 dieIndex[MAX_SOCKETS];
    };
    // One page as the scheme gives it, with the sockets that take part in it
    // (CheckDutlife's mask limited to the four sockets; 0: none).
    struct SchemePage {
        u32 words;
        BadBlockMgr::DATA_MODE_E mode;
        u8* data[MAX_SOCKETS];
        u8 sockets;
    };
    BlockPlace PlaceOfBlock(u32 logicalBlock);
    // Runs `onDie` with each die selected that holds the block on some socket
    // (`dieIndex` from the block's translation), until one answers a failure,
    // which is the answer.
    template <class OnDie>
    OP_RESULT_E OnEachDieOf(u32 dieIndex[MAX_SOCKETS], OnDie onDie) {
        OP_RESULT_E result = OP_PASS;
        const u32 dies = NumDies();
        for (u32 die = 0; result == OP_PASS && die < dies; ++die) {
            if (CheckDieExist(die, dieIndex) && SwitchToDie(die, dieIndex)) result = onDie();
        }
        return result;
    }
    // The host's stop request, asked once per block: a yes makes `result`
    // OP_ABORTED.
    bool StopRequested(OP_RESULT_E& result);
    u32 WindowEndBlock(const ImagePageInfo& window, u32 schemeBlocks) const;
    u32 HostOperation();
    u32 SchemeBlocksFor(u32 hostOperation);
    OP_RESULT_E WindowOperation(ImagePageInfo& window, AlgorithmTypes::DEV_OP_E kind);
    bool UseStandardPath();
    SchemePage PageFromScheme(ImagePageInfo& window, u32 logicalBlock, u32 page);
    bool PageToProgram(ImagePageInfo& window, u32 logicalBlock, u32 page, SchemePage& scheme);
    void CheckPageForImageMark(u32 words, u8* data[MAX_SOCKETS], BadBlockMgr::DATA_MODE_E mode, u32 logicalBlock,
                               u32 page);
    u16 DeviceWordAt(const u8* data, u32 index) const;
    void SingleSocketRead(u8* into, u32 words);
    bool ErasedWordsCheck(u32 words, u32 address);
    u8* SocketChoiceWindowOpen(ImagePageInfo& window);
    u8 SocketChoiceOfBlock(ImagePageInfo& window, u32 block);

    // page program and its status
    void PageWritePerSocket(u8* data[MAX_SOCKETS], u32 words);
    void ProgStatusExpect();
    u16 ProgStatusPoll();
    u32 ProgFailAddress(u32 logicalBlock, u32 page);
    OP_RESULT_E ReportProgFailure(u16 failing, u32 address);
    OP_RESULT_E FinishProgramPass(OP_RESULT_E result);
    u16 CompareDataReadBack();

    // verify set-up and bit errors
    void SetPageErrorLimit(u32 logicalBlock);
    u32 SpareWordsLeftOut(u32 logicalBlock);
    int PageReadSetUp(u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS], u32 page, bool maskInterrupts,
                      bool confirmAgain);
    int VerifyReadSetUp(u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS], u32 page);
    u16 JudgeBitErrors(u32 logicalBlock, u32 page, u16 failMask, const bool examined[MAX_SOCKETS],
                       const int counts[MAX_SOCKETS], const int charges[MAX_SOCKETS]);

    // one-time-programmable area and the image's sector records
    enum OtpAccess { OTP_READ, OTP_VERIFY, OTP_PROGRAM, OTP_BLANKCHECK };
    u32 SectorFirstByte(u32 sector);
    u32 SectorWords(u32 sector);
    bool PreProgRecordReady(u32 index);
    OP_RESULT_E OtpSectorsAccess(OtpAccess access, ImagePageInfo* window);
    void OtpWordsTransfer(OtpAccess access, u8* image, u32 words);
    OP_RESULT_E OtpWordsCompare(OtpAccess access, const u8* image, u32 words, u32 address);

    // The FPGA's page engine and pins set up for the device.
    void ApplyFpgaSettings();

    // The page program whose status the next check reads: set by each check
    // for the page about to be programmed, cleared by the final status check.
    u32 m_PendingProgAddr = 0;
    bool m_bProgPending = false;

    // ---- FPGA fast-mode and streamed-path helpers ----
    // A page-engine page the loops still have to collect; none when kNoPageStarted.
    static constexpr u32 kNoPageStarted = 0xFFFFFFFFu;
    // Stream accounting of one streamed run, in bytes: what the block RAM
    // holds ahead of the start, what the engine has asked for, the mass-storage
    // pages loaded and the next page's place in the block-RAM stream.
    struct KtStream {
        int loaded;
        int required;
        int spare;
        u32 offset;
        u32 pagesLoaded;
    };
    struct KtPosition {
        u32 block;
        u32 page;
    };
    OP_RESULT_E CollectFastProgram(u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS], u32 nextPage, u32& started);
    OP_RESULT_E CollectInterleavedCompare(u32 logicalBlock, u32 page);
    OP_RESULT_E ProgramPagePerSocket(u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS], u32 page, u8* data[MAX_SOCKETS],
                                     u32 words);
    OP_RESULT_E ComparePagePerSocket(u32 logicalBlock, u32 dieBlocks[MAX_SOCKETS], u32 page, u8* data[MAX_SOCKETS],
                                     u32 words);
    OP_RESULT_E CollectFastCompare(u32 logicalBlock, u32 nextPage, u32& started);
    OP_RESULT_E JudgeFastCompare(u32 logicalBlock, u32 page, u32 tracePage, u16 failing);
    void SetBlockVerifyLimits(u32 logicalBlock);
    void BlankCheckSetUp();
    bool LoadBlankPattern();
    void KT_Refill(KtStream& stream, u32 bytes, const char* assertText);
    OP_RESULT_E KT_RunBlock(ImagePageInfo& window, AlgorithmTypes::DEV_OP_E kind, OP_RESULT_E failure, bool catchUp,
                            u32 block, u32 dieBlocks[MAX_SOCKETS], u32 leftOut, KtStream& stream, u32& pagesDone);
    OP_RESULT_E KT_CollectPage(AlgorithmTypes::DEV_OP_E kind, OP_RESULT_E failure, bool catchUp, u32 block,
                               u32& started, const char* trace);
    OP_RESULT_E KT_PagePerSocket(AlgorithmTypes::DEV_OP_E kind, bool catchUp, u32 block, u32 dieBlocks[MAX_SOCKETS],
                                 u32 page, u8* data[MAX_SOCKETS], u32 words);
    void KT_CheckPageInWindow(ImagePageInfo& window, u32 block, u32 page, const u8* data);
    void KT_RunSchemeOnOwnPage(u32 block, u32 page);
    void KT_Drain(const char* name, KtPosition from, u32 windowEnd, KtStream& stream);
    void KT_PassBlock(KtStream& stream, u32 fromPage, u8* sink, const char* assertText);
};

// Mark codes of 16-bit small-page devices whose scheme has no list of its own.
extern u16 default_BBmark_16bitsmallpage[33];

// Set by Initialize once a reason against the streamed path is found; it
// stays set for the module's lifetime (false at load).
extern bool bDisable_KT;
