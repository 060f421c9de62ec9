// libFuzzer target: random settings, bad blocks and image bytes for every
// registered bad-block scheme, through the scheme's construction,
// Initialize, the power-up hand-over of bad blocks and the translation and
// page queries the engine makes afterwards. A setting or image the scheme
// cannot use must end in the host's error exit (or a failed socket), never in
// a crash, an out-of-bounds access or a leak: after each input every object
// pool block and every host allocation must be back.
//
// Input layout (every field optional; a short input leaves the rest at
// defaults): byte 0 picks the scheme (index into the registry); byte 1 the
// bad-block limit; byte 2 the number of bad blocks, 3 bytes each (socket
// mask, block); then one record per setting name the scheme asks for
// (a flag byte: the value of the scheme's conformance fixture, absent, a
// small number, all ones, a 32-bit value or a text); what remains is the
// image the host holds (and the page windows). An input that ends early
// leaves the remaining settings at the fixture's values, so short inputs
// already reach a valid layout.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "SettingsFile.h"
#include "SimProgrammer.h"

namespace {

constexpr u32 kDevBlocks = 1024;
constexpr u32 kPagesPerBlock = 64;
constexpr u32 kMainBytes = 2048;
constexpr u32 kSpareBytes = 64;
constexpr u32 kPageBytes = kMainBytes + kSpareBytes;
constexpr u32 kBlockBytes = kPageBytes * kPagesPerBlock;
// Blocks of the image window the page queries run over.
constexpr u32 kWindowBlocks = 2;
// Logical blocks whose translation is asked, from block 0 and from the end.
constexpr u32 kTranslatedBlocks = 48;
constexpr const char* kSchemeSetting = "Bad block handling type";

using fuzzing::Input;

struct Scheme {
    u32 id;
    std::vector<std::string> settingNames;
    nandjob::SettingsFileContent fixture;  // the settings of a valid job
};

std::vector<Scheme> g_schemes;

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

BadBlockMgr::BB_SCHEME_PARAMS Params(FlashProgAPI* host, u32 maxBad) {
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = kDevBlocks;
    p.img_blocks = kDevBlocks;
    p.pages_per_blk = kPagesPerBlock;
    p.blk_bad_max = maxBad;
    p.page_size = kMainBytes;
    p.spare_size = kSpareBytes;
    p.api_p = host;
    p.data_width = 8;
    return p;
}

// The power-up hand-over, in the engine's order.
void PowerUp(BadBlockMgr& scheme, const std::vector<u8>& info) {
    int counts[MAX_SOCKETS] = {};
    u32* lists[MAX_SOCKETS] = {};
    std::vector<u8> markPage(kPageBytes, 0xFF);
    int markPages = 0;
    scheme.GetBlocksToMarkBad(counts, lists, markPage.data(), &markPages);
    scheme.NewDevicesNotify();
    for (u32 block = 0; block < kDevBlocks; ++block)
        if (info[block]) scheme.ReportBadBlock(info[block], block);
    std::vector<u8> copy = info;
    scheme.ReportBackBadBlock(copy.data());
    scheme.PostBadBlockInfo();
    scheme.BadBlocksReadNotify();
    scheme.CleanUpGetBlocksToMarkBad(counts, lists);
}

// The engine's queries once the scheme has its bad blocks: translation of
// the logical blocks it may ask for, and page data over a window.
void Queries(BadBlockMgr& scheme, std::vector<u8>& image) {
    u32 blocks = std::max(scheme.NumBlocksProgGet(), scheme.NumBlocksReadGet());
    u32 physical[MAX_SOCKETS];
    for (u32 b = 0; b < blocks && b < kDevBlocks; ++b)
        if (b < kTranslatedBlocks || b + kTranslatedBlocks >= blocks) scheme.BlockNumTranslate(b, physical);
    if (image.size() < size_t(kWindowBlocks) * kBlockBytes) image.resize(size_t(kWindowBlocks) * kBlockBytes, 0xFF);
    ImagePageInfo window;
    std::memset(&window, 0, sizeof window);
    window.beg_data_p = image.data();
    window.end_data_p = image.data() + size_t(kWindowBlocks) * kBlockBytes - 1;
    window.num_blks = kWindowBlocks;
    window.stream_pos = ImagePageInfo::kNoStreamPos;
    for (u32 b = 0; b < kWindowBlocks && b < blocks; ++b)
        for (u32 p = 0; p < kPagesPerBlock; ++p) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
            u8* data[MAX_SOCKETS] = {};
            scheme.NumWordsProgPerPageGet(b, p);
            scheme.PageDataGet(b, p, mode, data, window);
            u8* read = nullptr;
            scheme.PageDataGetRead(b, p, read, window);
        }
    scheme.NewImageDataNotify();
}

// One scheme's life with the host's settings as they stand. Every error exit
// of the module is an allowed answer to bad input.
void RunScheme(sim::HostStub& host, u32 maxBad, const std::vector<u8>& info, std::vector<u8>& image) {
    BadBlockMgr::BB_SCHEME_PARAMS params = Params(&host, maxBad);
    BadBlockMgr* scheme = nullptr;
    try {
        scheme = BadBlockMgr::Construct(&params, nullptr);
        if (scheme) {
            scheme->GetBadBlockMarkOffset();
            scheme->Initialize();
            scheme->NewImageDataNotify();
            scheme->BB_QueryStyle();
            scheme->GetNumBlocksPreProg();
            PowerUp(*scheme, info);
            Queries(*scheme, image);
        }
    } catch (const sim::HostException&) {
    }
    if (scheme) scheme->DeleteObj();
}

// The setting names a scheme asks for: run it with every name found so far
// present (all ones, the value of an unused partition row) until it asks for
// no new one.
std::vector<std::string> DiscoverSettingNames(u32 id, const nandjob::SettingsFileContent& fixture) {
    std::set<std::string> known;
    for (const auto& s : fixture.numbers) known.insert(s.first);
    for (const auto& s : fixture.strings) known.insert(s.first);
    known.erase(kSchemeSetting);
    for (int pass = 0; pass < 64; ++pass) {
        auto programmer = StartServices();
        sim::HostStub& host = programmer->Host();
        host.SetSetting(kSchemeSetting, id);
        for (const std::string& name : known) host.SetSetting(name, 0xFFFFFFFFu);
        std::vector<u8> info(kDevBlocks, 0), image;
        RunScheme(host, 20, info, image);
        size_t before = known.size();
        for (const std::string& name : host.SettingQueries())
            if (name != kSchemeSetting) known.insert(name);
        if (known.size() == before) break;
    }
    return std::vector<std::string>(known.begin(), known.end());
}

void ApplySetting(sim::HostStub& host, const Scheme& scheme, const std::string& name, Input& in) {
    u8 flag = in.Byte();
    switch (flag % 7) {
        case 0: {
            auto number = scheme.fixture.numbers.find(name);
            if (number != scheme.fixture.numbers.end()) host.SetSetting(name, number->second);
            auto text = scheme.fixture.strings.find(name);
            if (text != scheme.fixture.strings.end()) host.SetStringSetting(name, text->second);
            return;
        }
        case 1: return;  // absent
        case 2: host.SetSetting(name, in.Word() % (kDevBlocks + 8)); return;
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
        Scheme scheme{id, {}, fuzzing::FixtureSettings(id)};
        scheme.settingNames = DiscoverSettingNames(id, scheme.fixture);
        g_schemes.push_back(scheme);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (g_schemes.empty() || size == 0) return 0;
    Input in(data, size);
    const Scheme& scheme = g_schemes[in.Byte() % g_schemes.size()];
    u32 maxBad = in.Byte() % 64;
    std::vector<u8> info(kDevBlocks, 0);
    for (u8 n = in.Byte() % 48; n; --n) {
        u8 mask = in.Byte() & 0x0F;
        info[in.Word() % kDevBlocks] |= mask;
    }

    auto programmer = StartServices();
    sim::HostStub& host = programmer->Host();
    host.SetSetting(kSchemeSetting, scheme.id);
    for (const std::string& name : scheme.settingNames) ApplySetting(host, scheme, name, in);
    std::vector<u8> image = in.Rest();
    host.SetJobString(18, std::to_string(image.size()));
    host.SetImage(image);

    RunScheme(host, maxBad, info, image);
    if (LM_Phapi::AlignedBufLiveCount() != 0 || host.LiveAllocations() != 0 || host.BadFrees() != 0) {
        std::fprintf(stderr, "scheme %u: %d pool blocks, %zu host allocations left, %u bad frees\n",
                     unsigned(scheme.id), LM_Phapi::AlignedBufLiveCount(), host.LiveAllocations(),
                     unsigned(host.BadFrees()));
        std::abort();
    }
    return 0;
}
