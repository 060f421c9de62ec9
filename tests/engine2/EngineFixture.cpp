/*
 * Runs the engine on a simulated programmer against an image that the fixture keeps in memory.
 * Start registers the schemes, creates the engine and initialises it; the power, program, verify
 * and read helpers use the engine pointer unchecked, so Start has to come first. MakeImage must
 * likewise come before any window, because windows copy their bytes out of the image. The
 * remaining helpers read the devices and the host's logs directly, so results can be checked
 * without going through the engine.
 */
#include "EngineFixture.h"

#include <algorithm>
#include <cstring>

#include "BadBlockMgr.h"
#include "DebugPrint.h"
#include "LM_Phapi.h"
#include "NandFpga.h"

// Highest block examined for free pages; a new module load starts it at 0.
extern u32 LastFreeCheckBlock;

namespace engine2test {

EngineFixture::EngineFixture() : m_sim(new sim::SimProgrammer()) {
    // The steering state is shared beyond one fixture, so it is put back to its defaults for each
    // test.
    Steer() = Steering{};
    Sim().SetFpgaGeneration(sim::NandFpga::Generation::kStandard);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!Sim().Fpga().Device(s)) Sim().Fpga().InsertDevice(s);
    }
    sim::DebugPrint::Clear();
}

EngineFixture::~EngineFixture() {
    if (m_algorithm) VTAlgorithm::AlgorithmDestruct(m_algorithm);
    if (m_algorithm) {
        // Read after the engine's destruction, so that memory it gives back there is not counted
        // as still live.
        EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
        EXPECT_EQ(Host().LiveAllocations(), 0u);
    }
}

sim::NandDevice& EngineFixture::Device(int socket) { return *Sim().Fpga().Device(socket); }

void EngineFixture::Start(u32 schemeId) {
    Host().SetSetting("Bad block handling type", schemeId);
    _STI__AddMallocInfo();
    BadBlockMgr::RegisterAllSchemes();
    SteeredScheme::Register();
    // This global outlives an engine; without the reset a second engine in the same process would
    // begin with the last one's value.
    LastFreeCheckBlock = 0;
    m_algorithm = AlgoCreate();
    // A failure returns from Start only; the calling test goes on unless it checks for it.
    ASSERT_NE(m_algorithm, nullptr);
    m_engine = static_cast<StdNand*>(m_algorithm);
    m_algorithm->ProgApiPtrSet(&Host());
    m_engine->Initialize();
}

void EngineFixture::PowerUp() { m_engine->PowerUp(); }
void EngineFixture::PowerDown() { m_engine->PowerDown(); }

void EngineFixture::MakeImage(u32 blocks) {
    m_image.assign(size_t(blocks) * kBlockBytes, 0xFF);
    for (u32 b = 0; b < blocks; ++b) {
        for (u32 p = 0; p < kPages; ++p) {
            u8* page = ImagePage(b, p);
            // The last term tells columns 256 apart from each other, since i * 3 repeats every 256
            // bytes. Block 1, page 2 holds 33 at column 0 and, at column 256, 7 + 26 + 768 + 1 =
            // 802, stored as 34.
            for (u32 i = 0; i < kMainBytes; ++i) page[i] = u8(b * 7 + p * 13 + i * 3 + (i >> 8));
        }
    }
    Host().SetImage(m_image);
}

// The range must lie inside the image and hold at least one block. The info points into the
// window's own bytes, so the window has to live as long as the engine uses it.
std::unique_ptr<Window> EngineFixture::ImageWindow(u32 first, u32 count) {
    std::unique_ptr<Window> w(new Window);
    w->bytes.assign(m_image.begin() + std::ptrdiff_t(first) * kBlockBytes,
                    m_image.begin() + std::ptrdiff_t(first + count) * kBlockBytes);
    std::memset(&w->info, 0, sizeof w->info);
    w->info.beg_data_p = w->bytes.data();
    // Points at the last byte, not one past it.
    w->info.end_data_p = w->bytes.data() + w->bytes.size() - 1;
    w->info.beg_offset_lo = first * kBlockBytes;
    w->info.first_blk = first;
    w->info.num_blks = count;
    w->info.stream_pos = ImagePageInfo::kNoStreamPos;
    return w;
}

// Built from an image window, so the same range limits hold although the contents are dropped.
// Zeros cannot be mistaken for the ones of an erased page.
std::unique_ptr<Window> EngineFixture::EmptyWindow(u32 first, u32 count) {
    std::unique_ptr<Window> w = ImageWindow(first, count);
    std::fill(w->bytes.begin(), w->bytes.end(), 0);
    return w;
}

int EngineFixture::Program(u32 first, u32 count) {
    std::unique_ptr<Window> w = ImageWindow(first, count);
    return m_engine->Program(w->info);
}

int EngineFixture::Verify(u32 first, u32 count) {
    std::unique_ptr<Window> w = ImageWindow(first, count);
    return m_engine->Verify(w->info);
}

std::vector<u8> EngineFixture::ReadSocket(int socket, u32 first, u32 count, int* result) {
    // The host numbers sockets in reverse: index 0 is host socket 4 and index 3 is host socket 1.
    // Only active sockets are held out, which leaves failed ones in their state.
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (s != socket && Host().SocketActiveGet(4 - s) == 1) Host().SocketStateSet(4, 4 - s);
    }
    std::unique_ptr<Window> w = EmptyWindow(first, count);
    *result = m_engine->Read(w->info);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (s != socket && (Host().TakenOutMask() & (1u << s))) Host().SocketStateSet(1, 4 - s);
    }
    return w->bytes;
}

void EngineFixture::SelectOnly(int kind, u32 first, u32 count) {
    Host().SetAllBlockFlags(kind, false);
    for (u32 b = first; b < first + count; ++b) Host().SetBlockFlag(kind, b, 1);
}

std::vector<u8> EngineFixture::DevicePage(int socket, u32 block, u32 page) {
    std::vector<u8> bytes(kPageBytes);
    Device(socket).PageRead(block * kPages + page, bytes.data());
    return bytes;
}

bool EngineFixture::DevicePageMatchesImage(int socket, u32 deviceBlock, u32 imageBlock, u32 page) {
    std::vector<u8> stored = DevicePage(socket, deviceBlock, page);
    return std::memcmp(stored.data(), ImagePage(imageBlock, page), kPageBytes) == 0;
}

// With block 1 bad, logical 1 gives device block 2: block 0 counts as good number 0, block 1 is
// passed over. Order and duplicates in the list do not matter, and the result is not limited to
// the device's size.
u32 EngineFixture::NthGoodBlock(const std::vector<u32>& bad, u32 logical) {
    u32 block = 0;
    for (u32 good = 0;; ++block) {
        if (std::find(bad.begin(), bad.end(), block) != bad.end()) continue;
        if (good++ == logical) return block;
    }
}

std::vector<sim::SocketFailReport> EngineFixture::TakeReports() {
    const auto& all = Host().SocketFailReports();
    // Starts where the last call ended, so the host's list must not shrink between calls.
    std::vector<sim::SocketFailReport> fresh(all.begin() + std::ptrdiff_t(m_reportsTaken), all.end());
    m_reportsTaken = all.size();
    return fresh;
}

bool EngineFixture::EventLogHas(const std::string& text) const { return EventLogCount(text) > 0; }

// Counts lines that contain the text, not occurrences within a line.
int EngineFixture::EventLogCount(const std::string& text) const {
    const auto& log = m_sim->Host().EventLog();
    return int(std::count_if(log.begin(), log.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

}  // namespace engine2test
