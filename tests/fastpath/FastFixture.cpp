#include "FastFixture.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "BadBlockMgr.h"
#include "DebugPrint.h"
#include "LM_Phapi.h"
#include "LeftOutScheme.h"

namespace fastpath {

const char* GenerationName(Generation generation) {
    switch (generation) {
    case Generation::kStandard: return "standard";
    case Generation::kAccelerated: return "accelerated";
    case Generation::kStreamed: return "streamed";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << "{op " << r.op << ", sockets 0x" << std::hex << r.sockets << ", address 0x" << r.address
               << std::dec << "}";
}

FastFixture::FastFixture() : m_sim(new sim::SimProgrammer()) {
    LeftOut() = {};
    sim::DebugPrint::Clear();
}

FastFixture::~FastFixture() { Stop(); }

void FastFixture::Start(Generation generation, u32 schemeId) {
    Sim().SetFpgaGeneration(generation);
    Host().SetSetting("Bad block handling type", schemeId);
    _STI__AddMallocInfo();
    BadBlockMgr::RegisterAllSchemes();
    LeftOutScheme::Register();
    m_algorithm = AlgoCreate();
    ASSERT_NE(m_algorithm, nullptr);
    m_engine = static_cast<StdNand*>(m_algorithm);
    m_algorithm->ProgApiPtrSet(&Host());
    m_engine->Initialize();
    m_engine->PowerUp();
}

// Destroys the engine; nothing of the host's or of the object pool may stay.
void FastFixture::Stop() {
    if (!m_algorithm) return;
    VTAlgorithm::AlgorithmDestruct(m_algorithm);
    m_algorithm = nullptr;
    m_engine = nullptr;
    EXPECT_EQ(LM_Phapi::AlignedBufLiveCount(), 0);
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

void FastFixture::MakeImage(u32 blocks) {
    m_image.assign(size_t(blocks) * kBlockBytes, 0xFF);
    for (u32 b = 0; b < blocks; ++b) {
        for (u32 p = 0; p < kPages; ++p) {
            u8* page = ImagePage(b, p);
            for (u32 i = 0; i < kMainBytes; ++i) page[i] = u8(b * 31 + p * 7 + i * 5 + (i >> 9));
        }
    }
    Host().SetImage(m_image);
}

std::unique_ptr<Window> FastFixture::ImageWindow(u32 first, u32 count, bool stream) {
    std::unique_ptr<Window> w(new Window);
    w->bytes.assign(m_image.begin() + std::ptrdiff_t(first) * kBlockBytes,
                    m_image.begin() + std::ptrdiff_t(first + count) * kBlockBytes);
    std::memset(&w->info, 0, sizeof w->info);
    w->info.beg_data_p = w->bytes.data();
    w->info.end_data_p = w->bytes.data() + w->bytes.size() - 1;
    w->info.BegOffsetSet(u64(first) * kBlockBytes);
    w->info.first_blk = first;
    w->info.num_blks = count;
    w->info.paging_kind = stream ? ImagePageInfo::kStreamWindow : 0;
    w->info.stream_pos = stream ? u64(first) * kBlockBytes : ImagePageInfo::kNoStreamPos;
    return w;
}

int FastFixture::Program(u32 first, u32 count, bool stream) {
    std::unique_ptr<Window> w = ImageWindow(first, count, stream);
    return m_engine->Program(w->info);
}

int FastFixture::Verify(u32 first, u32 count, bool stream) {
    std::unique_ptr<Window> w = ImageWindow(first, count, stream);
    return m_engine->Verify(w->info);
}

void FastFixture::SelectOnly(u32 first, u32 count) {
    Host().SetAllBlockFlags(1, false);
    for (u32 b = first; b < first + count; ++b) Host().SetBlockFlag(1, b, 1);
}

std::vector<u8> FastFixture::DevicePage(int socket, u32 block, u32 page) {
    std::vector<u8> bytes(kPageBytes);
    Device(socket).PageRead(block * kPages + page, bytes.data());
    return bytes;
}

bool FastFixture::DeviceBlockHolds(int socket, u32 deviceBlock, u32 imageBlock) {
    for (u32 p = 0; p < kPages; ++p) {
        if (std::memcmp(DevicePage(socket, deviceBlock, p).data(), ImagePage(imageBlock, p), kPageBytes) != 0) {
            return false;
        }
    }
    return true;
}

bool FastFixture::DeviceBlockErased(int socket, u32 deviceBlock) {
    for (u32 p = 0; p < kPages; ++p) {
        if (!Device(socket).PageErased(deviceBlock * kPages + p)) return false;
    }
    return true;
}

std::vector<Report> FastFixture::TakeReports() {
    const auto& all = Host().SocketFailReports();
    std::vector<Report> fresh;
    for (size_t i = m_reportsTaken; i < all.size(); ++i) {
        fresh.push_back(Report{int(all[i].op), u32(all[i].mask & 0x0F), all[i].address});
    }
    m_reportsTaken = all.size();
    return fresh;
}

bool FastFixture::DebugHas(const std::string& text) const {
    return sim::DebugPrint::Text().find(text) != std::string::npos;
}

void FastFixture::Fresh() {
    Stop();
    m_sim.reset();
    m_sim.reset(new sim::SimProgrammer());
    m_reportsTaken = 0;
    LeftOut() = {};
    sim::DebugPrint::Clear();
}

JobOutcome FastFixture::RunJob(Generation generation, bool streamWindows, const JobFaults& faults, u32 blocks,
                               u32 windowBlocks, u32 dumpBlocks) {
    Fresh();
    for (const auto& bad : faults.factoryBad) {
        for (u32 block : bad.second) Device(bad.first).MarkFactoryBad(block);
    }
    for (const auto& f : faults.failProgram) Device(f.first).FailProgramOn(f.second);
    for (const auto& f : faults.failErase) Device(f.first).FailEraseOn(f.second);
    MakeImage(blocks);
    Host().SetStreaming(streamWindows);
    SelectOnly(0, blocks);
    JobOutcome outcome;
    Start(generation);

    outcome.results.emplace_back("erase", m_engine->Erase());
    outcome.results.emplace_back("blank", m_engine->BlankCheck());
    // Read faults start once the blank check has seen erased devices.
    for (int socket : faults.flipEveryPage) {
        for (u32 b = 0; b < dumpBlocks; ++b) {
            for (u32 p = 0; p < kPages; ++p) Device(socket).AddReadFlip(b, p, 100, 0x01);
        }
    }
    Host().SetCurrentOperation(kHostProgramWithVerify);
    if (faults.stopInProgram) Host().SetStopAfter(Host().SysEvtChkCount() + faults.stopInProgram);
    int result = 0;
    for (u32 first = 0; result == 0 && first < blocks; first += windowBlocks) {
        result = Program(first, std::min(windowBlocks, blocks - first), streamWindows);
    }
    outcome.results.emplace_back("program", result);
    if (result == 0) {
        Host().SetCurrentOperation(kHostVerify);
        for (u32 first = 0; result == 0 && first < blocks; first += windowBlocks) {
            result = Verify(first, std::min(windowBlocks, blocks - first), streamWindows);
        }
        outcome.results.emplace_back("verify", result);
    }
    m_engine->PowerDown();
    outcome.reports = TakeReports();

    outcome.contents.resize(MAX_SOCKETS);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        for (u32 b = 0; b < dumpBlocks; ++b) {
            for (u32 p = 0; p < kPages; ++p) {
                std::vector<u8> page = DevicePage(s, b, p);
                outcome.contents[s].insert(outcome.contents[s].end(), page.begin(), page.end());
            }
        }
    }
    Stop();
    return outcome;
}

}  // namespace fastpath
