// Base class of every bad-block management scheme, and the scheme registry.
//
// The engine holds exactly one scheme object and reaches it only through the
// virtual operations below, declared in their fixed slot order. A scheme
// answers where each logical (image) block lives on each socket, how many
// logical blocks an operation covers and what each page holds; around that it
// receives the bad blocks the engine found, may fail sockets through the host,
// and answers queries that switch engine features on.
//
// Scheme objects live in the programmer services' object pool: they are built
// with `new (BadBlockMgr::ALIGNED_BUF_POOL) Scheme(...)` (the class-scope
// operator new hides the ordinary one) and destroyed with DeleteObj().
#pragma once

#include <cstddef>

#include "ImagePageInfo.h"
#include "ModuleNames.h"
#include "ProgAPI.h"
#include "Types.h"

// How the engine reads the bad-block marks (answer of BB_QueryStyle).
enum BBMARK_STYLE_E {
    BBMARK_DEFAULT = 0,    // the engine reads the mark words itself
    BBMARK_PAGECHECK = 1,  // the scheme names pages with compare data and judges them
    BBMARK_TABLE = 2,      // the scheme names table pages and decodes them
};

// Answer of GetBlocksToMarkBad.
enum MARK_REQUEST_E {
    MARK_REQUEST_WRITE = 0,       // join the bad-block info now, marks written at the first Program
    MARK_REQUEST_TABLE_ONLY = 1,  // join the info at power-up and after the power-down re-read
    MARK_REQUEST_NONE = 2,        // nothing to mark
};

// The codes of the table GetSpecialBBmark returns: one u16 per spare-area
// word from word 0, ended by END.
struct SpecialBBmarkCodes {
    enum : u16 {
        IGNORE = 0,            // word not examined
        WORD_ERASED = 1,       // the whole word must be all ones
        WORD_MARK = 2,         // a whole word not all ones marks the block bad
        LOW_BYTE_ERASED = 3,   // as 1, on the low-order byte (data lines 0-7)
        LOW_BYTE_MARK = 4,     // as 2, on the low-order byte
        HIGH_BYTE_ERASED = 5,  // as 1, on the high-order byte (data lines 8-15)
        HIGH_BYTE_MARK = 6,    // as 2, on the high-order byte
        END = 15,
    };
};

// Where an error is raised: a line and the error file of the code that
// asked for the step. Shared scheme helpers raise at their caller's place, so
// an error names the scheme's own file with a line of that file.
struct SourcePlace {
    u16 line;
    const char* file;
};
// The current line of a file whose error file is `kFile`.
#define BB_HERE (SourcePlace{__LINE__, kFile})

class BadBlockMgr {
public:
    // One entry of a socket's bad-block list.
    struct BadBlkTable {
        u32 blk_num;  // device block reported bad
        u32 aux;      // never written by the base (zero from allocation); free for the scheme
    };

    // What the engine hands a scheme's constructor function.
    struct BB_SCHEME_PARAMS {
        u32 dev_blocks;
        u32 img_blocks;
        u32 pages_per_blk;
        u32 blk_bad_max;
        u32 page_size;   // main-area words per page
        u32 spare_size;  // spare-area words per page
        FlashProgAPI* api_p;
        u8 data_width;  // bits: 8 or 16
        u32 die_avail_lo;
        u32 die_data_lo;
        u32 die_avail_hi;
        u32 die_data_hi;
        u32 whole_avail_size;
    };

    // How PageDataGet hands a page back.
    enum DATA_MODE_E {
        DATA_MODE_SHARED = 0,      // data[0] serves every socket; null = page not touched
        DATA_MODE_PER_SOCKET = 1,  // data[s] for socket s; null leaves that socket out
    };

    // The questions a scheme file's query function answers. The caller passes
    // the address of a variable of the answer's own type, cast to void**:
    // const char* for the name and the file name, u32 for the id,
    // BB_SCHEME_CTOR for the constructor. So the answers keep their width on
    // the 32-bit board and the 64-bit PC alike.
    enum BB_SUPPORT_QUERY_E {
        BB_QUERY_NAME = 0,
        BB_QUERY_UNIQUE_ID = 1,
        BB_QUERY_FILE_NAME = 2,
        BB_QUERY_CONSTRUCTOR = 3,
    };

    // Tag of the pool placement; the value is not examined.
    enum ALIGNED_BUF_E { ALIGNED_BUF_POOL = 1 };

    typedef bool (*BBQ_FUNC)(BB_SUPPORT_QUERY_E question, void** answer);
    typedef BadBlockMgr* (*BB_SCHEME_CTOR)(BB_SCHEME_PARAMS* params);

    static constexpr u32 kRegistrySize = 256;
    // The text of a data width other than 8 or 16 bits (RefuseOtherWidths).
    static constexpr const char* kWidthMessage = "device data width specified niether 16 nor 8!?";

    // Takes the geometry and limits from the engine's record. Scheme classes
    // inherit this constructor (BB_SCHEME_CLASS) or pass the record on.
    BadBlockMgr(const BB_SCHEME_PARAMS& params, u32 markOffset);

    // ---- virtual operations, in slot order ----
    //
    // The engine drives every scheme in one order: Construct, then (engine
    // Initialize) GetBadBlockMarkOffset, Initialize, NewImageDataNotify and
    // the setting queries; at each power-up the mark scan, GetBlocksToMarkBad,
    // NewDevicesNotify, one ReportBadBlock per bad block in ascending order,
    // ReportBackBadBlock, PostBadBlockInfo, BadBlocksReadNotify; then the
    // counts, translation and page operations of each host operation, block
    // by block and page by page; CleanUpGetBlocksToMarkBad at power-down;
    // DeleteObj from the engine's destructor. Any operation may raise an error
    // through the host (the call does not return); a notification may fail
    // sockets through the host's SocketFail with operation 6 (READ).
    //
    // Memory: the scheme object lives in the object pool (a block of the
    // 14,336 bytes it shares with the engine); a scheme's own tables and
    // buffers come from the host's MemAlloc (a null answer is an error 553 of
    // the scheme) and are returned in its destructor, or are constant data.
    // Scheme data never comes from the global heap.

    // Reads the required-good-block settings, logs "Spare area", allocates the
    // four socket lists. Called once, right after construction; a scheme's
    // own Initialize reads its settings here and refuses, before any block
    // flag changes, a layout that cannot fit the device.
    virtual void Initialize();
    // Writes the device block of `logical` for each socket index (kNoBlock:
    // no device block; the engine leaves that socket out). The engine presets
    // all four entries with `logical` and asks only for logical blocks below
    // the larger of the two block counts, after power-up's hand-over.
    virtual void BlockNumTranslate(u32 logical, u32 physical[MAX_SOCKETS]) = 0;
    // Logical blocks that program, verify (host operation other than 13),
    // blank check and erase through the scheme cover.
    virtual u32 NumBlocksProgGet() = 0;
    // Logical blocks that read, and verify under host operation 13, cover.
    virtual u32 NumBlocksReadGet() = 0;
    // Words of a page to program, verify or blank check: main area, plus
    // spare once Initialize ran. Asked per page.
    virtual u32 NumWordsProgPerPageGet(u32 block, u32 page);
    // Words of a page to read (base: NumWordsProgPerPageGet).
    virtual u32 NumWordsReadPerPageGet(u32 block, u32 page);
    // The data of one page, per page of program, verify, blank check and the
    // streamed path: by default the image page, shared by all sockets (a
    // null data[0] skips the page); in DATA_MODE_PER_SOCKET data[s] is socket
    // s's page and a null entry leaves that socket out. The buffers stay
    // valid until the next call. Raises error 40 for a page outside the
    // image, the counts or the window.
    virtual void PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                             ImagePageInfo& window);
    // Where a read page is stored: the base page source's shared pointer
    // (never a scheme's own PageDataGet). Null skips the page.
    virtual void PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window);
    // One bad block, with the mask of the sockets it is bad on; called in
    // ascending block order after NewDevicesNotify. Nonzero stops power-up
    // with error 553.
    virtual int ReportBadBlock(u16 socketMask, u32 block);
    // The whole bad-block info array (one byte per block, bit s = bad on s),
    // after the ReportBadBlock calls. The engine owns the array.
    virtual int ReportBackBadBlock(u8* badBlockInfo);
    // Clears the four lists before a new bad-block hand-over.
    virtual void NewDevicesNotify();
    // The lists are complete: checks them, builds block maps, fails sockets;
    // true = stop power-up (error 553). Called once per power-up.
    virtual bool BadBlocksReadNotify();
    // After the scheme's Initialize and after each Read that passes: the
    // image data the scheme may have read are new.
    virtual void NewImageDataNotify();
    // Asked once, right after Construct: nonzero replaces the engine's mark
    // position by its low byte (the engine refuses one beyond the spare area).
    virtual u32 GetBadBlockMarkOffset();
    // One event-log text per socket with its listed bad blocks.
    virtual void PostBadBlockInfo();
    // Asked at power-up after the mark scan: blocks to mark bad, per socket
    // index (`counts` and `lists` have one entry each; the lists stay the
    // scheme's until CleanUpGetBlocksToMarkBad), and the mark page to write.
    virtual MARK_REQUEST_E GetBlocksToMarkBad(int counts[MAX_SOCKETS], u32* lists[MAX_SOCKETS], u8* markPage,
                                              int* pageCount);
    // At power-down: releases what GetBlocksToMarkBad handed out.
    virtual void CleanUpGetBlocksToMarkBad(int counts[MAX_SOCKETS], u32* lists[MAX_SOCKETS]);
    // Exactly 1 makes the first Program fill the initial bad blocks with zeros.
    virtual int FillBadBlocksWithZeros();
    // Nonzero: the zero fill erases each bad block first.
    virtual int EraseBadBlockBeforeFillWithZeros();
    // True: the mark scan reads from column 0 and judges the spare words with
    // GetSpecialBBmark's codes; the program paths check image mark pages.
    virtual bool HasSpecialBBmark();
    // A SpecialBBmarkCodes table ended by END, or null; used only when
    // HasSpecialBBmark. Asked per scanned and per programmed block.
    virtual u16* GetSpecialBBmark();
    // Logical blocks to program and verify before the image, at the first
    // Program (asked again at every step; the engine's record grows).
    virtual u32 GetNumBlocksPreProg();
    // The logical block to program before the image (-1 = none) and its
    // device block on each socket index, used unchanged.
    virtual int GetPreProgBlock(u32 index, u32 devBlocks[MAX_SOCKETS]);
    // Skip translation over the socket lists from block `start`: the result is
    // `logical` plus the socket's listed bad blocks from `start` up to the
    // result. Error 40 when an active socket's result reaches the device end.
    // For schemes only.
    virtual void BlockNumTranslate_Skip(u32 logical, u32 physical[MAX_SOCKETS], u32 start);
    // Copies or byte-swaps `count` bytes (0 = a page) in units of `width`
    // bits (0 = the device width); a null destination converts in place.
    virtual void BBMgr_SwapEndian(u8* source, u32 count, u8* destination, u8 width);
    // Nonzero: the blank check asks PageDataGet for page 0 of each block to
    // choose the sockets it checks. Asked at Initialize and per blank check.
    virtual int BBMDisturbBlankCheck();
    // Copies `words` device words (0 = a whole page); width 8 keeps the
    // low-order byte of each big-endian 16-bit source word.
    virtual void BBTable_Flexmemcpy(u8* destination, u8* source, u32 words, u8 width);
    // The engine's mark style, asked at Initialize when the setting "bad
    // block detection" is present and nonzero.
    virtual BBMARK_STYLE_E BB_QueryStyle();
    // At the start of every mark scan; the answer is not used.
    virtual int BB_InitialHandleBBMark();
    // Page-check scan: the page to read for the index-th check of `block`,
    // with a compare word and mask per page word (the engine's buffers hold
    // a whole page). Nonzero = check this page.
    virtual int BB_MarkQueryPage(int index, int block, int& page, u16* compareData, u16* compareMask);
    // Page-check scan: judges the index-th check's per-word results. A
    // nonzero low byte counts as a found mark; a high-byte bit of an active
    // socket ends the whole scan.
    virtual u16 BB_MarkAnalyzePageResult(int index, int block, u16* resultWords);
    // Page-check scan: number of checks of `block`.
    virtual int BB_MarkGetNumPages(int block);
    // Table scan: block and page of the index-th table page. Nonzero = read it.
    virtual int BB_TableQueryPage(int index, int& block, int& page);
    // Table scan: the four sockets' data of the index-th table page (a page
    // each, valid during the call); 0 ends the scan.
    virtual int BB_TableAnalyzeResult(int index, u16* data[MAX_SOCKETS]);
    // Table scan: number of table pages.
    virtual int BB_TableGetNumPages();
    // After a page-check or table scan. Nonzero: the scheme has filled the
    // bad-block info array (one byte per device block).
    virtual int BB_GetBadBlockInfo(u8* badBlockInfo);
    // No caller.
    virtual int GetPIValue(u32* value, u32 index);
    // The on-chip ECC state the engine expects for `block` (on-chip ECC
    // handling and the streamed path); 0 = none.
    virtual int QueryExpOnChipECCState(int block);
    // Asked by Erase: nonzero erases the logical blocks through the
    // translation instead of every device block.
    virtual int NeedBBMStyleErase();
    // Per logical block of a verify: -1 = no limit of the scheme's own;
    // otherwise the smaller (unsigned) of this and the engine's setting holds.
    virtual int ErrorBitsAllowedPerSector(int logicalBlock);
    virtual int TotallyErrorBitsAllowedInBlock(int logicalBlock);
    // Returns the lists; a scheme's destructor writes its trace line and
    // returns its host buffers first. Reached through DeleteObj only.
    virtual ~BadBlockMgr();

    // ---- non-virtual services ----

    // Reads a required setting; error 553 "Missing parameter: %s" at the
    // caller's line and file when the host has none. `value` is written only
    // when the setting exists.
    void SFValueGetPrivate(const char* name, u32* value, u16 line, const char* file);
    // 5 - n: callers pass socket index + 1 and print the result.
    static u32 SocketNumChange(u32 n);
    // Checks the user-data image size (job text 18) against `maximum` and the
    // size limits; error 41 when too large. Answers the user-data size.
    u32 UserDataSizeCheck(u32 maximum);
    // Posts a long text to the event log in lines of at most 85 characters,
    // each cut after its last comma.
    void MgrLogMsg(const char* text, int bufferLength);
    // Copies a socket's listed block numbers into the scratch list.
    u32 GetBadBlockTable(u32 socket, u32** out);
    // The socket's listed bad blocks b with lower <= b <= upper (its stored
    // entries only, never the unused list slots).
    u32 ListedInRange(int socket, u32 lower, u32 upper) const;
    // Destroys the object in place and returns its pool block.
    void DeleteObj();

    // Zeroed storage from the pool. A full pool raises the pool's own error
    // through the host; with no host registered (the pool could only trace
    // its error) std::bad_alloc is thrown, so no object is built on nothing.
    static void* operator new(std::size_t size, ALIGNED_BUF_E tag);
    // Releases the block when a constructor raises an error.
    static void operator delete(void* block, ALIGNED_BUF_E tag);
    // Also returns the block to the pool, so a stray delete never hands pool
    // storage to the heap; DeleteObj is the way to destroy a scheme.
    static void operator delete(void* block);

    // ---- registry ----

    // Appends a scheme file's query function; the new count, or -1 when full.
    static int AddBBScheme(BBQ_FUNC query);
    // Lists the registry to the debug print; answers the number of entries.
    static int GetAllBBSchemes();
    // Builds the scheme whose id the setting "Bad block handling type" (or
    // `settingName`, when given) holds, and names it in the event log.
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* settingName);
    static bool GetBBSchemeCallBack(int id, BBQ_FUNC* out);
    static bool BBSchemeGetName(BBQ_FUNC query, const char** name);
    static bool BBSchemeContruct(BBQ_FUNC query, BB_SCHEME_PARAMS* params, BadBlockMgr** out);
    // Empties the registry, then registers every built scheme in the
    // registration table's order. Module start-up calls it once per start.
    static void RegisterAllSchemes();
    // Answers a query from a scheme file's four records (shared by every
    // scheme file's QueryBBScheme).
    static bool AnswerSchemeQuery(BB_SUPPORT_QUERY_E question, void** answer, const char* name, u32 id,
                                  const char* fileName, BB_SCHEME_CTOR ctor);

    static BBQ_FUNC BBQ_Ptrs[kRegistrySize];
    static int iNumBBQEntries;

    // Setting names shared by several schemes.
    static const char* m_spec_func_RBA_start;
    static const char* m_spec_func_RBA_size;
    static const char* m_spec_func_UBA_start;
    static const char* m_spec_func_spare_area_type;
    static const char* m_spec_func_needed_good_blk_start;
    static const char* m_spec_func_needed_good_blk_size;

    // Builds a scheme of class `Scheme` in the pool from the engine's record,
    // with mark offset 0: the body of every scheme class's Construct.
    template <class Scheme>
    static BadBlockMgr* ConstructScheme(BB_SCHEME_PARAMS* p) {
        return new (ALIGNED_BUF_POOL) Scheme(*p, 0);
    }

    // ---- fields (declared order fixed) ----
    u32 m_dev_blocks;
    u32 m_img_blocks;
    u32 m_die_avail_lo;
    u32 m_die_data_lo;
    u32 m_whole_avail_size;
    u32 m_die_avail_hi;
    u32 m_die_data_hi;
    u32 m_pages_per_blk;
    u32 m_page_size;
    u32 m_main_size;
    u32 m_spare_size;
    u32 m_full_page_size;
    u32 m_main_bytes;
    u32 m_spare_bytes;
    u32 m_full_page_bytes;
    u32 m_page_bytes;
    u32 m_dev_word_size;
    u32 m_data_width;
    u32 m_prog_spare_area;
    u32 m_blk_bad_max;
    u32 m_needed_good_blk_start;
    u32 m_needed_good_blk_size;
    u8 m_is_initialized;
    FlashProgAPI* m_api_p;
    BadBlkTable* m_bb_table[MAX_SOCKETS];
    u32* m_bb_table_copy;
    u32 m_bb_listed[MAX_SOCKETS];
    u32 m_bb_found[MAX_SOCKETS];
    u32 m_bb_mark_offset;
    u32 m_post_count;

protected:
    // Error exits through the host; they do not return.
    [[noreturn]] void ErrorRaise(u32 code, u16 line, const char* file, const char* message);
    [[noreturn]] void ErrorRaisef(u32 code, u16 line, const char* file, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    // The data-width check every scheme shares: a width other than 8 or 16
    // bits is error 553 at `where` with `message` (the schemes' texts differ
    // in spelling, so each passes its own).
    void RefuseOtherWidths(SourcePlace where, const char* message = kWidthMessage);
    // One event-log line, printf-style.
    void EventLogPostf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The active-socket mask of the programmer services (initialising them
    // first when needed); bit s = socket index s.
    static u32 ActiveSocketMask();
    // Skip translation of one socket from `start` (no end check).
    u32 SkipBlock(int socket, u32 logical, u32 start) const;

private:
    void ReleaseLists();
};

typedef BadBlockMgr::BBQ_FUNC BBQ_FUNC;
typedef BadBlockMgr::BB_SCHEME_CTOR BB_SCHEME_CTOR;
