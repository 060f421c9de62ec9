/*
 * Carries one simulated programmer, at most one engine and one image from start-up to teardown for
 * the test fixtures. Nearly everything goes through the programmer's host, so a programmer must
 * exist before an engine is created or an image made. The engine must be destroyed while that
 * programmer still stands, because the leak check afterwards asks its host. Windows are copies cut
 * from the image, while the report and log readers look at what the host has collected so far.
 */
#include "EngineBench.h"

#include <algorithm>
#include <cstring>

#include "BadBlockMgr.h"
#include "DebugPrint.h"
#include "HYN_H27U1G8F2BTR_K219_TSOP48.h"
#include "LM_Phapi.h"

namespace support {

namespace {

namespace dev = HYN_H27U1G8F2BTR_K219_TSOP48;
constexpr u32 kMainBytes = 2048;

}  // namespace

// The body runs before the members are destroyed, so the host is still there for the leak check.
EngineBench::~EngineBench() { DestroyEngine(); }

void EngineBench::NewProgrammer() {
    // The old programmer goes first: only one is installed on the bus hooks.
    m_sim.reset();
    // Only now is the new one built: passing it straight to a single reset would construct it
    // before the old one is deleted.
    m_sim.reset(new sim::SimProgrammer());
    // The count indexes the old host's list and would point past the end of the new, empty one.
    m_reportsTaken = 0;
}

void EngineBench::NewProgrammer(Generation generation) {
    NewProgrammer();
    if (Fpga().GetGeneration() != generation) m_sim->SetFpgaGeneration(generation);
}

void EngineBench::StartServices() { _STI__AddMallocInfo(); }

void EngineBench::RegisterHost() { LM_Phapi::LMRegisterAPI(&Host()); }

void EngineBench::RegisterSchemes(void (*registerOwnSchemes)()) {
    BadBlockMgr::RegisterAllSchemes();
    if (registerOwnSchemes) registerOwnSchemes();
}

// A failed assertion returns from this function only, so the caller goes on without an engine.
// Both pointers are set before the host is handed over, so an engine whose hand-over throws is
// still destroyed.
void EngineBench::CreateEngine() {
    m_algorithm = AlgoCreate();
    ASSERT_NE(m_algorithm, nullptr);
    m_engine = static_cast<StdNand*>(m_algorithm);
    m_algorithm->ProgApiPtrSet(&Host());
}

// The bench destroys the engine from here on. It must not be null, and an earlier engine must be
// gone, since its pointer is overwritten.
void EngineBench::AdoptEngine(StdNand* engine) {
    m_engine = engine;
    m_algorithm = engine;
    m_engine->ProgApiPtrSet(&Host());
}

// A second call returns at once, so a test may destroy the engine itself before the destructor
// does.
void EngineBench::DestroyEngine() {
    if (!m_algorithm) return;
    VTAlgorithm::AlgorithmDestruct(m_algorithm);
    m_algorithm = nullptr;
    m_engine = nullptr;
    ExpectNothingLeft();
}

void EngineBench::ExpectNothingLeft() const {
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

void EngineBench::MakeImage(u32 blocks, ImageByte byteAt) {
    m_image.assign(size_t(blocks) * dev::kBlockBytes, 0xFF);
    for (u32 b = 0; b < blocks; ++b) {
        for (u32 p = 0; p < dev::kPagesPerBlock; ++p) {
            u8* page = ImagePage(b, p);
            // Bytes from 2048 to the end of the page keep the 0xFF of the fill.
            for (u32 i = 0; i < kMainBytes; ++i) page[i] = byteAt(b, p, i);
        }
    }
    Host().SetImage(m_image);
}

// Block 2, page 3 starts (2 * kPagesPerBlock + 3) pages into the image. The pointer is good until
// the next MakeImage.
u8* EngineBench::ImagePage(u32 block, u32 page) {
    return &m_image[(size_t(block) * dev::kPagesPerBlock + page) * dev::kPageBytes];
}

// The info points into the window's own bytes, so the window must outlive its use and the bytes
// must not be resized. The range must lie within the image and hold at least one block.
std::unique_ptr<Window> EngineBench::ImageWindow(u32 first, u32 count, bool stream) const {
    std::unique_ptr<Window> w(new Window);
    w->bytes.assign(m_image.begin() + std::ptrdiff_t(first) * dev::kBlockBytes,
                    m_image.begin() + std::ptrdiff_t(first + count) * dev::kBlockBytes);
    std::memset(&w->info, 0, sizeof w->info);
    w->info.beg_data_p = w->bytes.data();
    // The end pointer is the last byte itself, not one past it.
    w->info.end_data_p = w->bytes.data() + w->bytes.size() - 1;
    w->info.BegOffsetSet(u64(first) * dev::kBlockBytes);
    w->info.first_blk = first;
    w->info.num_blks = count;
    w->info.paging_kind = stream ? ImagePageInfo::kStreamWindow : 0;
    w->info.stream_pos = stream ? u64(first) * dev::kBlockBytes : ImagePageInfo::kNoStreamPos;
    return w;
}

void EngineBench::SelectBlocksOnly(int kind, u32 first, u32 count) {
    Host().SetAllBlockFlags(kind, false);
    for (u32 b = first; b < first + count; ++b) Host().SetBlockFlag(kind, b, 1);
}

std::vector<u8> EngineBench::DevicePage(int socket, u32 block, u32 page) const {
    std::vector<u8> bytes(dev::kPageBytes);
    Device(socket).PageRead(block * dev::kPagesPerBlock + page, bytes.data());
    return bytes;
}

std::vector<sim::SocketFailReport> EngineBench::NewSocketFailReports() {
    const auto& all = Host().SocketFailReports();
    // With 3 reports taken and 5 in the list, the last two are returned and the count becomes 5.
    std::vector<sim::SocketFailReport> fresh(all.begin() + std::ptrdiff_t(m_reportsTaken), all.end());
    m_reportsTaken = all.size();
    return fresh;
}

int EngineBench::EventLogLines(const std::string& line) const {
    const auto& log = Host().EventLog();
    return int(std::count(log.begin(), log.end(), line));
}

// A post counts once, however often the text occurs in it.
int EngineBench::EventLogLinesWith(const std::string& text) const {
    const auto& log = Host().EventLog();
    return int(std::count_if(log.begin(), log.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

std::string EngineBench::EventLogJoined() const {
    std::string joined;
    for (const std::string& line : Host().EventLog()) joined += line;
    return joined;
}

bool EngineBench::TraceHas(const std::string& text) { return sim::DebugPrint::Text().find(text) != std::string::npos; }

}  // namespace support
