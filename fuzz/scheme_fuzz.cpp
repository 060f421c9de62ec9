// libFuzzer target: every registered bad-block scheme through the engine's
// calls, with the settings, the geometry, the host operation, the bad blocks,
// the table pages read back and the image taken from the input. A setting,
// an image or a table the scheme cannot use must end in the host's error
// exit (or a failed socket), never in a crash, an out-of-bounds access or a
// leak: after each input every object pool block and every host allocation
// must be back.
//
// One input is one scheme's life as the engine gives it: construction,
// Initialize, a first power-up on erased devices (the mark scan the scheme
// asks for, then the hand-over of the bad blocks), the translation of the
// logical blocks and the page data of the image's blocks, of the last blocks
// and of the blocks the scheme programs before the image; then a second
// power-up whose scan reads back the pages the scheme wrote of its own
// (tables, headers), as the next job on the same devices does; destruction.
//
// Input layout (every field optional; past the end every byte reads as
// zero, which leaves a setting at its fixture value and the image as the
// fixture has it, so the shortest input is already a valid job):
//   byte 0   the scheme (index into the registry)
//   byte 1   the bad-block limit (modulo 64)
//   byte 2   low 3 bits: the geometry (kGeometries); bit 3: a host work
//            space of kLargeWorkSpace bytes (else the host's default);
//            bits 4-6: the host operation (kOperations)
//   byte 3   the number of factory bad blocks, 3 bytes each (socket mask,
//            block as a little-endian u16 modulo the device's blocks)
//   then     a count byte and that many more logical blocks whose page data
//            is asked (little-endian u16s modulo the scheme's block count),
//            so that the tables and headers a scheme writes anywhere are
//            reached
//   then     one record per setting name the scheme asks for (a flag byte:
//            the fixture's value, absent, a small number, all ones, a
//            32-bit value, a byte or a text)
//   then     a count byte and that many changes to the pages the second
//            scan reads back, 4 bytes each (page index, word offset as a
//            u16, value XORed in)
//   rest     changes to the fixture's image, each a little-endian u32 byte
//            offset (modulo the image), a length byte and that many bytes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "DebugPrint.h"
#include "FuzzInput.h"
#include "HostStub.h"
#include "ImagePageInfo.h"
#include "LM_Phapi.h"
#include "SimProgrammer.h"

namespace {

constexpr const char* kSchemeSetting = "Bad block handling type";
// Blocks of each image window the page queries run over.
constexpr u32 kWindowBlocks = 2;
// Logical blocks whose translation is asked, from block 0 and from the end.
constexpr u32 kTranslatedBlocks = 48;
// Image blocks of a fixture's image kept as the base of the inputs.
constexpr u32 kBaseImageBlocks = 24;
// Bounds on the scans, so that one input stays fast.
constexpr int kMaxTablePages = 256;
constexpr u32 kPageCheckEdgeBlocks = 8;

// The device shapes the schemes serve: this device first, then the others
// the scheme family's layouts are written for.
struct Geometry {
    u32 blocks, pagesPerBlock, mainWords, spareWords;
    u8 width;
    u32 PageBytes() const { return (mainWords + spareWords) * (width / 8); }
    u32 PageWords() const { return mainWords + spareWords; }
    u32 BlockBytes() const { return PageBytes() * pagesPerBlock; }
};
constexpr Geometry kGeometries[8] = {
    {1024, 64, 2048, 64, 8},  {1024, 64, 1024, 32, 16}, {2048, 64, 2048, 64, 8}, {4096, 64, 2048, 64, 8},
    {4096, 32, 512, 16, 8},   {4096, 32, 256, 8, 16},   {2048, 64, 4096, 224, 8}, {8192, 64, 2048, 64, 8},
};

// A work space that holds the slots of the schemes that stage whole blocks
// in it, on the largest geometry.
constexpr u32 kLargeWorkSpace = 64u << 20;

// Host operations (CurrentOperationGet's first word) a scheme may be asked in.
constexpr u32 kOperations[8] = {3, 10, 5, 13, 2, 1, 6, 0};

struct Scheme {
    u32 id;
    std::vector<std::string> settingNames;
    fuzzing::Fixture fixture;  // a valid job: its settings, the first blocks of its image
};

std::vector<Scheme> g_schemes;
// NANDMOD_FUZZ_TRACE set: each input's error exit goes to stderr.
bool g_trace = false;

// What a socket's device holds of the scheme's own pages: (block, page) ->
// bytes; every other page reads erased.
typedef std::map<std::pair<u32, u32>, std::vector<u8>> DevicePages;

struct Life {
    const Geometry& geometry;
    u32 maxBad;
    std::vector<u8> badInfo;  // bit s of byte b: block b bad on socket s
    const std::vector<u8>* image = nullptr;  // the host's
    DevicePages device[MAX_SOCKETS];
    // Word changes the second scan lays over the pages it reads: page index,
    // word, XOR.
    struct Change {
        u8 page;
        u16 word;
        u8 value;
    };
    std::vector<Change> readBackChanges;
    std::vector<u16> queriedBlocks;  // the input's, besides the image's and the last
};

// A fresh programmer, programmer services and registry, as each job's start
// has them.
std::unique_ptr<sim::SimProgrammer> StartServices() {
    auto programmer = std::make_unique<sim::SimProgrammer>();
    _STI__AddMallocInfo();
    LM_Phapi::LMRegisterAPI(&programmer->Host());
    BadBlockMgr::RegisterAllSchemes();
    sim::DebugPrint::Clear();
    return programmer;
}

BadBlockMgr::BB_SCHEME_PARAMS Params(FlashProgAPI* host, const Geometry& g, u32 maxBad) {
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = g.blocks;
    p.img_blocks = g.blocks;
    p.pages_per_blk = g.pagesPerBlock;
    p.blk_bad_max = maxBad;
    p.page_size = g.mainWords;
    p.spare_size = g.spareWords;
    p.api_p = host;
    p.data_width = g.width;
    return p;
}

// One bus word of a socket's page as the engine's scan reads it: a byte on
// an 8-bit device, a byte pair on a 16-bit one.
u16 DeviceWord(const Life& life, int socket, u32 block, u32 page, u32 word) {
    const Geometry& g = life.geometry;
    auto found = life.device[socket].find({block, page});
    if (found == life.device[socket].end()) {
        // A factory bad block carries its mark in the first spare word of
        // pages 0 and 1.
        const bool bad = block < life.badInfo.size() && (life.badInfo[block] >> socket & 1);
        return bad && page < 2 && word == g.mainWords ? 0x0000 : (g.width == 8 ? 0x00FF : 0xFFFF);
    }
    const std::vector<u8>& bytes = found->second;
    if (g.width == 8) return bytes[word];
    return u16(bytes[2 * word] | bytes[2 * word + 1] << 8);
}

// The table scan: the scheme names the pages, the devices answer with what
// they hold (with the input's changes on the second scan).
void TableScan(BadBlockMgr& scheme, const Life& life, bool readBack) {
    const u32 words = life.geometry.PageWords();
    std::vector<u16> pages[MAX_SOCKETS];
    u16* data[MAX_SOCKETS];
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        pages[s].resize(words);
        data[s] = pages[s].data();
    }
    const int count = std::min(scheme.BB_TableGetNumPages(), kMaxTablePages);
    for (int idx = 0; idx < count; ++idx) {
        int block = 0, page = 0;
        scheme.BB_TableQueryPage(idx, block, page);
        for (int s = 0; s < MAX_SOCKETS; ++s)
            for (u32 w = 0; w < words; ++w) pages[s][w] = DeviceWord(life, s, u32(block), u32(page), w);
        if (readBack)
            for (const Life::Change& c : life.readBackChanges)
                if (c.page == u8(idx)) pages[c.word % MAX_SOCKETS][c.word % words] ^= c.value;
        if (scheme.BB_TableAnalyzeResult(idx, data) == 0) break;
    }
}

// The page-check scan over the device's first and last blocks and its bad
// blocks: per word, the mask of the sockets whose word misses the scheme's
// compare data outside its mask.
void PageCheckScan(BadBlockMgr& scheme, const Life& life) {
    const Geometry& g = life.geometry;
    const u32 words = g.PageWords();
    std::vector<u16> compare(words), mask(words), results(words);
    std::set<u32> blocks;
    for (u32 b = 0; b < kPageCheckEdgeBlocks; ++b) {
        blocks.insert(b);
        blocks.insert(g.blocks - 1 - b);
    }
    for (u32 b = 0; b < g.blocks; ++b)
        if (life.badInfo[b]) blocks.insert(b);
    for (u32 block : blocks) {
        const int checks = std::min<int>(scheme.BB_MarkGetNumPages(int(block)), int(g.pagesPerBlock));
        for (int i = 0; i < checks; ++i) {
            int page = 0;
            scheme.BB_MarkQueryPage(i, int(block), page, compare.data(), mask.data());
            for (u32 w = 0; w < words; ++w) {
                results[w] = 0;
                for (int s = 0; s < MAX_SOCKETS; ++s)
                    if ((DeviceWord(life, s, block, u32(page) % g.pagesPerBlock, w) ^ compare[w]) & ~mask[w])
                        results[w] = u16(results[w] | 1u << s);
            }
            if (scheme.BB_MarkAnalyzePageResult(i, int(block), results.data()) >> 8) return;
        }
    }
}

// A power-up: the scan the scheme asks for, then the hand-over of the bad
// blocks in the engine's order.
void PowerUp(BadBlockMgr& scheme, Life& life, bool readBack) {
    const Geometry& g = life.geometry;
    scheme.BB_InitialHandleBBMark();
    std::vector<u8> info = life.badInfo;
    const BBMARK_STYLE_E style = scheme.BB_QueryStyle();
    if (style == BBMARK_TABLE) TableScan(scheme, life, readBack);
    if (style == BBMARK_PAGECHECK) PageCheckScan(scheme, life);
    if (style != BBMARK_DEFAULT) scheme.BB_GetBadBlockInfo(info.data());

    int counts[MAX_SOCKETS] = {};
    u32* lists[MAX_SOCKETS] = {};
    std::vector<u8> markPage(g.PageBytes(), 0xFF);
    int markPages = 0;
    scheme.GetBlocksToMarkBad(counts, lists, markPage.data(), &markPages);
    scheme.NewDevicesNotify();
    for (u32 block = 0; block < g.blocks; ++block)
        if (info[block]) scheme.ReportBadBlock(info[block], block);
    scheme.ReportBackBadBlock(info.data());
    scheme.PostBadBlockInfo();
    scheme.BadBlocksReadNotify();
    scheme.CleanUpGetBlocksToMarkBad(counts, lists);
}

void TranslateAll(BadBlockMgr& scheme, const Geometry& g) {
    const u32 blocks = std::max(scheme.NumBlocksProgGet(), scheme.NumBlocksReadGet());
    u32 physical[MAX_SOCKETS];
    for (u32 b = 0; b < blocks && b < g.blocks; ++b)
        if (b < kTranslatedBlocks || b + kTranslatedBlocks >= blocks) {
            for (u32& p : physical) p = b;
            scheme.BlockNumTranslate(b, physical);
            scheme.QueryExpOnChipECCState(int(b));
            scheme.ErrorBitsAllowedPerSector(int(b));
            scheme.TotallyErrorBitsAllowedInBlock(int(b));
        }
}

// Keeps the pages the scheme built itself (not a pointer into the window)
// on each socket's device, at the device block the page goes to.
void KeepOwnPage(Life& life, const std::vector<u8>& window, u32 page, BadBlockMgr::DATA_MODE_E mode,
                 u8* data[MAX_SOCKETS], const u32 physical[MAX_SOCKETS]) {
    const u32 bytes = life.geometry.PageBytes();
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        const u8* from = mode == BadBlockMgr::DATA_MODE_PER_SOCKET ? data[s] : data[0];
        if (!from || (from >= window.data() && from < window.data() + window.size())) continue;
        if (physical[s] >= life.geometry.blocks) continue;
        life.device[s][{physical[s], page}].assign(from, from + bytes);
    }
}

// The page data of `kWindowBlocks` logical blocks from `first`, over a window
// of the image, as program and verify ask.
void PageQueries(BadBlockMgr& scheme, Life& life, u32 first) {
    const Geometry& g = life.geometry;
    const u32 blocks = std::max(scheme.NumBlocksProgGet(), scheme.NumBlocksReadGet());
    if (first >= blocks) return;
    const size_t blockBytes = g.BlockBytes();
    std::vector<u8> window(kWindowBlocks * blockBytes, 0xFF);
    const size_t from = size_t(first) * blockBytes;
    const std::vector<u8>& image = *life.image;
    // Blocks past the kept image repeat its blocks, so that the structures
    // a scheme keeps near the device's top (boot areas, tables) carry the
    // input's image changes too.
    const size_t keptBlocks = image.size() / blockBytes;
    for (u32 i = 0; i < kWindowBlocks; ++i) {
        size_t at = from + i * blockBytes;
        if (at >= image.size() && keptBlocks) at = (at / blockBytes % keptBlocks) * blockBytes;
        if (at < image.size())
            std::copy(image.begin() + long(at), image.begin() + long(std::min(image.size(), at + blockBytes)),
                      window.begin() + long(i * blockBytes));
    }
    ImagePageInfo info;
    std::memset(&info, 0, sizeof info);
    info.beg_data_p = window.data();
    info.end_data_p = window.data() + window.size() - 1;
    info.BegOffsetSet(from);
    info.first_blk = first;
    info.num_blks = kWindowBlocks;
    info.stream_pos = ImagePageInfo::kNoStreamPos;
    for (u32 b = first; b < first + kWindowBlocks && b < blocks; ++b) {
        u32 physical[MAX_SOCKETS];
        for (u32& p : physical) p = b;
        scheme.BlockNumTranslate(b, physical);
        for (u32 p = 0; p < g.pagesPerBlock; ++p) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
            u8* data[MAX_SOCKETS] = {};
            scheme.NumWordsProgPerPageGet(b, p);
            scheme.NumWordsReadPerPageGet(b, p);
            scheme.PageDataGet(b, p, mode, data, info);
            KeepOwnPage(life, window, p, mode, data, physical);
            u8* read = nullptr;
            scheme.PageDataGetRead(b, p, read, info);
        }
    }
}

// The blocks the scheme programs before the image: their page data, at
// the device blocks the scheme names.
void PreProgQueries(BadBlockMgr& scheme, Life& life) {
    const u32 count = std::min<u32>(scheme.GetNumBlocksPreProg(), 8);
    for (u32 i = 0; i < count; ++i) {
        u32 devBlocks[MAX_SOCKETS] = {};
        const int logical = scheme.GetPreProgBlock(i, devBlocks);
        if (logical >= 0) PageQueries(scheme, life, u32(logical));
    }
}

// The questions the engine asks once at Initialize.
void FeatureQueries(BadBlockMgr& scheme) {
    scheme.GetBadBlockMarkOffset();
    scheme.FillBadBlocksWithZeros();
    scheme.EraseBadBlockBeforeFillWithZeros();
    if (scheme.HasSpecialBBmark()) scheme.GetSpecialBBmark();
    scheme.NeedBBMStyleErase();
    scheme.BBMDisturbBlankCheck();
}

// One scheme's life with the host's settings as they stand. Every error exit
// of the module is an allowed answer to bad input.
void RunScheme(sim::HostStub& host, Life& life) {
    BadBlockMgr::BB_SCHEME_PARAMS params = Params(&host, life.geometry, life.maxBad);
    BadBlockMgr* scheme = nullptr;
    try {
        // The engine lists the registered schemes before it builds one.
        BadBlockMgr::GetAllBBSchemes();
        scheme = BadBlockMgr::Construct(&params, nullptr);
        if (scheme) {
            scheme->GetBadBlockMarkOffset();
            scheme->Initialize();
            scheme->NewImageDataNotify();
            FeatureQueries(*scheme);
            scheme->GetNumBlocksPreProg();
            PowerUp(*scheme, life, false);
            TranslateAll(*scheme, life.geometry);
            PreProgQueries(*scheme, life);
            const u32 blocks = std::max(scheme->NumBlocksProgGet(), scheme->NumBlocksReadGet());
            const u32 imageBlocks = u32(life.image->size() / life.geometry.BlockBytes());
            for (u32 b = 0; b < std::max(imageBlocks, kWindowBlocks); b += kWindowBlocks) PageQueries(*scheme, life, b);
            if (blocks > kWindowBlocks) PageQueries(*scheme, life, blocks - kWindowBlocks);
            for (u16 b : life.queriedBlocks)
                if (blocks) PageQueries(*scheme, life, b % blocks);
            scheme->NewImageDataNotify();
            PowerUp(*scheme, life, true);
            TranslateAll(*scheme, life.geometry);
        }
    } catch (const sim::HostException& e) {
        // NANDMOD_FUZZ_TRACE=1 tells a developer where an input stops.
        if (g_trace)
            std::fprintf(stderr, "error exit %u at %s:%u: %s\n", unsigned(e.code), e.file.c_str(), unsigned(e.line),
                         e.message.c_str());
    }
    if (scheme) scheme->DeleteObj();
}

// The host's settings of the scheme's valid job.
void SetFixtureSettings(sim::HostStub& host, const Scheme& scheme) {
    for (const auto& s : scheme.fixture.settings.numbers) host.SetSetting(s.first, s.second);
    for (const auto& s : scheme.fixture.settings.strings) host.SetStringSetting(s.first, s.second);
}

// Values every name found so far takes in one discovery pass: all ones (the
// value of an unused partition row), then small numbers, which switch on the
// optional areas (a file system, extra headers) whose settings all ones
// leaves unread.
constexpr u32 kDiscoveryValues[] = {0xFFFFFFFFu, 2, 1};

// The setting names a scheme asks for: run it with every name found so far
// present, at each of kDiscoveryValues, until no value brings a new one.
std::vector<std::string> DiscoverSettingNames(const Scheme& scheme) {
    std::set<std::string> known;
    for (const auto& s : scheme.fixture.settings.strings) known.insert(s.first);
    known.erase(kSchemeSetting);
    for (int round = 0; round < 16; ++round) {
        const size_t before = known.size();
        for (u32 value : kDiscoveryValues) {
            auto programmer = StartServices();
            sim::HostStub& host = programmer->Host();
            host.SetSetting(kSchemeSetting, scheme.id);
            for (const std::string& name : known) host.SetSetting(name, value);
            Life life{kGeometries[0], 20, std::vector<u8>(kGeometries[0].blocks, 0), &host.Image(), {}, {}, {}};
            RunScheme(host, life);
            for (const std::string& name : host.SettingQueries())
                if (name != kSchemeSetting) known.insert(name);
        }
        if (known.size() == before) break;
    }
    return std::vector<std::string>(known.begin(), known.end());
}

void ApplySetting(sim::HostStub& host, const Scheme& scheme, const std::string& name, const Geometry& g,
                  fuzzing::Input& in) {
    u8 flag = in.Byte();
    switch (flag % 7) {
        case 0: {
            auto number = scheme.fixture.settings.numbers.find(name);
            if (number != scheme.fixture.settings.numbers.end()) host.SetSetting(name, number->second);
            auto text = scheme.fixture.settings.strings.find(name);
            if (text != scheme.fixture.settings.strings.end()) host.SetStringSetting(name, text->second);
            return;
        }
        case 1: host.RemoveSetting(name); return;
        case 2: host.SetSetting(name, in.Word() % (g.blocks + 8)); return;
        case 3: host.SetSetting(name, 0xFFFFFFFFu); return;
        case 4: host.SetSetting(name, in.Long()); return;
        case 5: host.SetSetting(name, in.Byte()); return;
        default: {
            std::string text;
            for (u8 n = in.Byte() % 40; n; --n) text.push_back(char(in.Byte()));
            host.SetStringSetting(name, text);
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto programmer = StartServices();
    std::vector<u32> ids = fuzzing::RegisteredSchemeIds();
    programmer.reset();
    for (u32 id : ids) {
        Scheme scheme{id, {}, fuzzing::LoadFixture(id, kBaseImageBlocks, true)};
        scheme.settingNames = DiscoverSettingNames(scheme);
        g_schemes.push_back(std::move(scheme));
    }
    g_trace = std::getenv("NANDMOD_FUZZ_TRACE") != nullptr;
    // NANDMOD_FUZZ_NAMES=1: each scheme's setting names in the order of its
    // input's setting records, for fuzz/make_corpus.py's layout seeds.
    if (std::getenv("NANDMOD_FUZZ_NAMES"))
        for (const Scheme& scheme : g_schemes) {
            std::printf("scheme %u", unsigned(scheme.id));
            for (const std::string& name : scheme.settingNames) std::printf("\t%s", name.c_str());
            std::printf("\n");
        }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (g_schemes.empty() || size == 0) return 0;
    fuzzing::Input in(data, size);
    const Scheme& scheme = g_schemes[in.Byte() % g_schemes.size()];
    const u32 maxBad = in.Byte() % 64;
    const u8 shape = in.Byte();
    const Geometry& g = kGeometries[shape & 7];
    Life life{g, maxBad, std::vector<u8>(g.blocks, 0), nullptr, {}, {}, {}};
    for (u8 n = in.Byte() % 48; n; --n) {
        u8 mask = in.Byte() & 0x0F;
        life.badInfo[in.Word() % g.blocks] |= mask;
    }
    for (u8 n = in.Byte() % 5; n; --n) life.queriedBlocks.push_back(in.Word());

    auto programmer = StartServices();
    sim::HostStub& host = programmer->Host();
    host.SetSetting(kSchemeSetting, scheme.id);
    host.SetCurrentOperation(kOperations[(shape >> 4) & 7]);
    if (shape & 8) host.SetWorkSpaceSize(kLargeWorkSpace);
    SetFixtureSettings(host, scheme);
    for (const std::string& name : scheme.settingNames) ApplySetting(host, scheme, name, g, in);
    for (u8 n = in.Byte(); n; --n) life.readBackChanges.push_back({in.Byte(), in.Word(), in.Byte()});
    std::vector<u8> image = scheme.fixture.image;
    fuzzing::LayChanges(in, image);
    host.SetJobString(18, std::to_string(scheme.fixture.imageBytes));
    host.SetImage(std::move(image));
    life.image = &host.Image();

    RunScheme(host, life);
    if (LM_Phapi::AlignedBufLiveCount() != 0 || host.LiveAllocations() != 0 || host.BadFrees() != 0) {
        std::fprintf(stderr, "scheme %u: %d pool blocks, %zu host allocations left, %u bad frees\n",
                     unsigned(scheme.id), LM_Phapi::AlignedBufLiveCount(), host.LiveAllocations(),
                     unsigned(host.BadFrees()));
        std::abort();
    }
    return 0;
}
