// The scheme base's own state and services: construction and the socket
// lists, the lifecycle every scheme shares, the image page source, the host
// services (settings, errors, event log) and the object pool. The contract's
// defaults, skip translation, buffer copies and the registry have files of
// their own (BadBlockMgrDefaults, BadBlockMgrSkip, BadBlockMgrBuffers,
// BadBlockMgrRegistry).
#include "BadBlockMgr.h"

#include "ModuleNames.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "LM_Phapi.h"
#include "ose.h"

namespace {

const char kFile[] = "..\\BadBlockMgr";

// Event-log lines longer than this are cut (at commas) by MgrLogMsg.
constexpr size_t kLogLine = 85;

const char* SpareAreaWord(u32 value) {
    switch (value) {
        case 0: return "unused";
        case 1: return "enabled";
        case 2: return "ecc";
        case 3: return "ecc linux";
        case 4: return "update ecc field";
        case 5: return "ecc imx31";
        default: return "unkonw option";
    }
}

// Appends printf-style to a zero-terminated text of `size` bytes.
void AppendF(char* text, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
void AppendF(char* text, size_t size, const char* format, ...) {
    size_t used = std::strlen(text);
    if (used + 1 >= size) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + used, size - used, format, args);
    va_end(args);
}

}  // namespace

const char* BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";
const char* BadBlockMgr::m_spec_func_spare_area_type = "Spare area";
const char* BadBlockMgr::m_spec_func_needed_good_blk_start = "Required good block area: Start block";
const char* BadBlockMgr::m_spec_func_needed_good_blk_size = "Required good block area: Number of blocks";

BadBlockMgr::BadBlockMgr(const BB_SCHEME_PARAMS& p, u32 markOffset)
    : m_dev_blocks(p.dev_blocks),
      m_img_blocks(p.img_blocks),
      m_die_avail_lo(p.die_avail_lo),
      m_die_data_lo(p.die_data_lo),
      m_whole_avail_size(p.whole_avail_size),
      m_die_avail_hi(p.die_avail_hi),
      m_die_data_hi(p.die_data_hi),
      m_pages_per_blk(p.pages_per_blk),
      m_page_size(p.page_size),
      m_main_size(p.page_size),
      m_spare_size(p.spare_size),
      m_full_page_size(p.page_size + p.spare_size),
      m_main_bytes(p.page_size * p.data_width / 8),
      m_spare_bytes(p.spare_size * p.data_width / 8),
      m_full_page_bytes(u32(p.data_width / 8) * (p.page_size + p.spare_size)),
      m_page_bytes(u32(p.data_width / 8) * (p.page_size + p.spare_size)),
      m_dev_word_size(p.data_width / 8),
      m_data_width(p.data_width),
      m_prog_spare_area(0),
      m_blk_bad_max(p.blk_bad_max),
      m_needed_good_blk_start(0),
      m_needed_good_blk_size(0),
      m_is_initialized(0),
      m_api_p(p.api_p),
      m_bb_table{},
      m_bb_table_copy(nullptr),
      m_bb_listed{},
      m_bb_found{},
      m_bb_mark_offset(markOffset) {}

BadBlockMgr::~BadBlockMgr() {
    dbgprintf("BadBlockMgr: dtor\n");
    ReleaseLists();
    if (LM_Phapi::m_BBMgr_p == this) LM_Phapi::m_BBMgr_p = nullptr;
}

void BadBlockMgr::ReleaseLists() {
    for (auto& list : m_bb_table) {
        delete[] list;
        list = nullptr;
    }
    delete[] m_bb_table_copy;
    m_bb_table_copy = nullptr;
}

// ---------------------------------------------------------------- lifecycle

void BadBlockMgr::Initialize() {
    m_api_p->SpecialFeatureGet(m_spec_func_needed_good_blk_start, &m_needed_good_blk_start);
    m_api_p->SpecialFeatureGet(m_spec_func_needed_good_blk_size, &m_needed_good_blk_size);
    // Summed wide, so an area whose end wraps past 2^32 is refused too.
    if (u64(m_needed_good_blk_start) + m_needed_good_blk_size > m_dev_blocks)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "NeededGoodBlock area exceeds device size.");

    m_prog_spare_area = 1;

    u32 spareArea = 0;
    if (m_api_p->SpecialFeatureGet(m_spec_func_spare_area_type, &spareArea)) {
        EventLogPostf("Spare Area settings = %s", SpareAreaWord(spareArea));
        dbgprintf("Please note spare area will normally programmed even set as DISABLED unless BBM has other "
                  "handling\n");
    }
    dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

    // Each list holds up to m_blk_bad_max + 1 entries, so an overflow shows.
    ReleaseLists();
    u64 capacity = u64(m_blk_bad_max) + 1;
    if (capacity * sizeof(BadBlkTable) > u64(SIZE_MAX) / 2)
        ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "BB: max allowed too large for the bad block lists");
    for (auto& list : m_bb_table) list = new (std::nothrow) BadBlkTable[size_t(capacity)]();
    m_bb_table_copy = new (std::nothrow) u32[size_t(capacity)]();
    for (auto* list : m_bb_table)
        if (!list) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Out of memory for the bad block lists");
    if (!m_bb_table_copy) ErrorRaise(ERR_SETTINGS, __LINE__, kFile, "Out of memory for the bad block lists");

    m_post_count = 0;
    m_is_initialized = 1;
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    LM_Phapi::m_BBMgr_p = this;
}

void BadBlockMgr::NewDevicesNotify() {
    if (!m_is_initialized) ErrorRaise(ERR_ASSERT, __LINE__, kFile, "not intialized");
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        for (u32 k = 0; k <= m_blk_bad_max; ++k) m_bb_table[s][k] = BadBlkTable{0, 0};
        m_bb_listed[s] = 0;
        m_bb_found[s] = 0;
    }
}

int BadBlockMgr::ReportBadBlock(u16 socketMask, u32 block) {
    if (!m_is_initialized) ErrorRaise(ERR_ASSERT, __LINE__, kFile, "not intialized");
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!(socketMask & (1u << s))) continue;
        if (m_bb_listed[s] <= m_blk_bad_max) {
            m_bb_table[s][m_bb_listed[s]].blk_num = block;
            ++m_bb_listed[s];
        }
        ++m_bb_found[s];
    }
    return 0;
}

bool BadBlockMgr::BadBlocksReadNotify() {
    bool stop = false;
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        char message[100] = "";
        int socketNumber = int(SocketNumChange(s + 1));
        if (m_bb_listed[s] > m_blk_bad_max) {
            std::snprintf(message, sizeof message, "To many bad blocks on Skt%d, need:%d blocks", socketNumber,
                          int(m_bb_listed[s] + 1));
            m_bb_listed[s] = m_blk_bad_max;
        } else {
            u64 areaEnd = u64(m_needed_good_blk_start) + m_needed_good_blk_size;
            for (u32 k = 0; k < m_bb_listed[s] && !message[0]; ++k) {
                u32 block = m_bb_table[s][k].blk_num;
                if (block == 0)
                    std::snprintf(message, sizeof message, "Block 0 is bad on Skt%d", socketNumber);
                else if (block >= m_needed_good_blk_start && block < areaEnd)
                    std::snprintf(message, sizeof message, "Bad block in Required good block area on Skt%d",
                                  socketNumber);
            }
        }
        if (!message[0]) continue;
        m_api_p->EventLogPost(message);
        if (!m_api_p->SocketFail(AlgorithmTypes::READ, u8(1u << s), 0, FAIL_DETAIL_SCHEME)) stop = true;
    }
    return stop;
}

void BadBlockMgr::PostBadBlockInfo() {
    ++m_post_count;
    u32 mostListed = 0;
    for (u32 listed : m_bb_listed) mostListed = listed > mostListed ? listed : mostListed;
    const int bufLen = int(60 + 8 * mostListed);
    std::vector<char> buffer(size_t(bufLen), '\0');
    char* msg = buffer.data();
    const u32 active = ActiveSocketMask();

    for (int s = 0; s < MAX_SOCKETS; ++s) {
        std::snprintf(msg, size_t(bufLen), "Skt%d bad blocks= ", int(SocketNumChange(s + 1)));
        if (active & (1u << s)) {
            AppendF(msg, size_t(bufLen), "<%2d>", int(m_bb_found[s]));
            if (m_bb_found[s] > m_bb_listed[s])
                AppendF(msg, size_t(bufLen), " found(only %2d listed)", int(m_bb_listed[s]));
        } else {
            AppendF(msg, size_t(bufLen), "<disabled> ");
        }
        for (u32 k = 0; k < m_bb_listed[s]; ++k) {
            if (std::strlen(msg) + 6 >= size_t(bufLen))
                ExcErrorMsg(ERR_ASSERT, __LINE__, kFile, "assert failed: strlen(msg)+6 < buf_len");
            AppendF(msg, size_t(bufLen), " %d,", int(m_bb_table[s][k].blk_num));
        }
        if (bufLen > int(kLogLine))
            MgrLogMsg(msg, bufLen);
        else
            m_api_p->EventLogPost(msg);
    }
}

void BadBlockMgr::MgrLogMsg(const char* text, int bufferLength) {
    size_t n = (bufferLength > 0 && text) ? strnlen(text, size_t(bufferLength)) : 0;
    if (n <= kLogLine) {
        m_api_p->EventLogPost(std::string(text ? text : "", n).c_str());
        return;
    }
    // Every piece is posted, however many the comma cuts make. A piece with
    // no comma among its next 84 characters is cut at full length.
    size_t from = 0;
    while (n - from > kLogLine) {
        size_t cut = from + kLogLine;  // one past the piece
        for (size_t at = from + kLogLine - 1; at > from; --at) {
            if (text[at] == ',') {
                cut = at + 1;
                break;
            }
        }
        m_api_p->EventLogPost(std::string(text + from, cut - from).c_str());
        from = cut;
    }
    m_api_p->EventLogPost(std::string(text + from, n - from).c_str());
}

// ---------------------------------------------------------------- pages

u32 BadBlockMgr::NumWordsProgPerPageGet(u32 block, u32 page) {
    return m_prog_spare_area ? m_page_size + m_spare_size : m_page_size;
}

u32 BadBlockMgr::NumWordsReadPerPageGet(u32 block, u32 page) { return NumWordsProgPerPageGet(block, page); }

void BadBlockMgr::PageDataGet(u32 block, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKETS],
                              ImagePageInfo& window) {
    mode = DATA_MODE_SHARED;
    const u64 offset = (u64(block) * m_pages_per_blk + page) * m_page_bytes;
    if (offset >= u64(m_img_blocks) * m_pages_per_blk * m_page_bytes) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    // A block equal to the larger count, and page m_pages_per_blk (page 0 of
    // the next block), are served: schemes ask for them.
    if ((block > NumBlocksProgGet() && block > NumBlocksReadGet()) || page > m_pages_per_blk)
        ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    // The whole page must lie inside the window, after its first byte as well
    // as before its last.
    u8* start = window.DataAt(offset, m_page_bytes);
    if (!start) ErrorRaise(ERR_SCHEME, __LINE__, kFile, nullptr);
    for (int s = 0; s < MAX_SOCKETS; ++s) data[s] = start;
}

void BadBlockMgr::PageDataGetRead(u32 block, u32 page, u8*& data, ImagePageInfo& window) {
    DATA_MODE_E mode;
    u8* pages[MAX_SOCKETS];
    BadBlockMgr::PageDataGet(block, page, mode, pages, window);
    data = pages[0];
}

// ---------------------------------------------------------------- services

void BadBlockMgr::SFValueGetPrivate(const char* name, u32* value, u16 line, const char* file) {
    if (!m_api_p->SpecialFeatureGet(name, value)) ErrorRaisef(ERR_SETTINGS, line, file, "Missing parameter: %s", name);
}

u32 BadBlockMgr::SocketNumChange(u32 n) { return 5 - n; }

u32 BadBlockMgr::UserDataSizeCheck(u32 maximum) {
    const char* text = m_api_p->JobStringGet(18);
    // Read wide and held at the 32-bit maximum, so a size too large for 32
    // bits is refused on every host instead of wrapping to a small one.
    const unsigned long long wide = text ? std::strtoull(text, nullptr, 10) : 0;
    const u32 user = wide > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(wide);
    const char* problem = nullptr;
    u32 given = user, limit = maximum;
    if (m_whole_avail_size == 0) {
        if (user > maximum) problem = "User data image size exceeds maximum available size";
    } else if (user > m_whole_avail_size) {
        problem = "Whole user data image size exceeds whole maximum available size on the devic";
        limit = m_whole_avail_size;
    } else {
        u32 dieData = m_die_data_hi - m_die_data_lo;
        u32 dieAvail = m_die_avail_hi - m_die_avail_lo;
        if (dieData > dieAvail) {
            problem = "User data image size for the Die exceeds maximum available size on the Die";
            given = dieData;
            limit = dieAvail;
        } else if (dieAvail > maximum) {
            problem = "User data image size exceeds maximum available size on the Die for the requirement of the "
                      "BadBlockScheme";
            given = dieAvail;
        }
    }
    if (problem)
        ErrorRaisef(ERR_USER_DATA, __LINE__, kFile, "%s (%d bytes provided, %d bytes max)", problem, int(given), int(limit));
    return user;
}

u32 BadBlockMgr::GetBadBlockTable(u32 socket, u32** out) {
    if (!out) ExcErrorMsg(ERR_ASSERT, __LINE__, kFile, "assert failed: pBBTable != NULL");
    if (socket >= u32(MAX_SOCKETS)) ExcErrorMsg(ERR_ASSERT, __LINE__, kFile, "assert failed: nDUT < MAX_SOCKET_NUM");
    if (!m_is_initialized) ErrorRaise(ERR_ASSERT, __LINE__, kFile, "not intialized");
    for (u32 k = 0; k <= m_blk_bad_max; ++k) m_bb_table_copy[k] = 0;
    for (u32 k = 0; k < m_bb_listed[socket]; ++k) m_bb_table_copy[k] = m_bb_table[socket][k].blk_num;
    *out = m_bb_table_copy;
    return m_bb_listed[socket];
}

u32 BadBlockMgr::ActiveSocketMask() { return ::ActiveDUTMaskGet(); }

void BadBlockMgr::ErrorRaise(u32 code, u16 line, const char* file, const char* message) {
    m_api_p->ExceptionThrow(code, line, file, message);
    std::abort();  // the host's exception does not return
}

void BadBlockMgr::ErrorRaisef(u32 code, u16 line, const char* file, const char* format, ...) {
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    m_api_p->ExceptionThrow(code, line, file, message);
    std::abort();
}

void BadBlockMgr::RefuseOtherWidths(SourcePlace where, const char* message) {
    if (m_data_width != 8 && m_data_width != 16) ErrorRaise(ERR_SETTINGS, where.line, where.file, message);
}

void BadBlockMgr::EventLogPostf(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    m_api_p->EventLogPost(line);
}

// ---------------------------------------------------------------- storage

void* BadBlockMgr::operator new(std::size_t size, ALIGNED_BUF_E tag) {
    void* block = LM_Phapi::AlignedBufGet(unsigned(size));
    if (!block) throw std::bad_alloc();
    // The pool does not clear its blocks; schemes rely on zeroed fields.
    std::memset(block, 0, size);
    return block;
}

void BadBlockMgr::operator delete(void* block, ALIGNED_BUF_E tag) { LM_Phapi::AlignedBufFree(block); }

void BadBlockMgr::operator delete(void* block) { LM_Phapi::AlignedBufFree(block); }

void BadBlockMgr::DeleteObj() {
    this->~BadBlockMgr();
    LM_Phapi::AlignedBufFree(this);
}
