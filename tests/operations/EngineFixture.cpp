/*
 * Puts a device in each socket and runs the engine over windows of a patterned image. The
 * constructor resets the steering and Start does not, so a test can set steering, settings and
 * device faults in between. Start then builds and initialises the engine, which Program, Verify
 * and ReadSocket need.
 */
#include "EngineFixture.h"

#include <algorithm>
#include <cstring>

#include "DebugPrint.h"

// Highest block examined for free pages; a new module load starts it at 0.
extern u32 LastFreeCheckBlock;

namespace operationstest {

namespace {

// The last term keeps the pattern from repeating every 256 columns, as 256 * 3 is 0 in a byte:
// block 1, page 2 gives 33 at column 0 and 34 at column 256.
u8 ImagePattern(u32 block, u32 page, u32 column) { return u8(block * 7 + page * 13 + column * 3 + (column >> 8)); }

}  // namespace

EngineFixture::EngineFixture() {
    Steer() = Steering{};
    NewProgrammer(Generation::kStandard);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (!Fpga().Device(s)) Fpga().InsertDevice(s);
    }
    sim::DebugPrint::Clear();
}

void EngineFixture::Start(u32 schemeId, const std::function<StdNand*()>& build) {
    Host().SetSetting("Bad block handling type", schemeId);
    StartServices();
    RegisterSchemes(&SteeredScheme::Register);
    LastFreeCheckBlock = 0;
    // A fatal failure in CreateEngine returns from Start here, before Initialize is reached.
    if (build) AdoptEngine(build());
    else ASSERT_NO_FATAL_FAILURE(CreateEngine());
    Engine().Initialize();
}

void EngineFixture::MakeImage(u32 blocks) { EngineBench::MakeImage(blocks, &ImagePattern); }

std::unique_ptr<Window> EngineFixture::EmptyWindow(u32 first, u32 count) {
    std::unique_ptr<Window> w = ImageWindow(first, count);
    std::fill(w->bytes.begin(), w->bytes.end(), 0);
    return w;
}

int EngineFixture::Program(u32 first, u32 count) {
    std::unique_ptr<Window> w = ImageWindow(first, count);
    return Engine().Program(w->info);
}

int EngineFixture::Verify(u32 first, u32 count) {
    std::unique_ptr<Window> w = ImageWindow(first, count);
    return Engine().Verify(w->info);
}

std::vector<u8> EngineFixture::ReadSocket(int socket, u32 first, u32 count, int* result) {
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        // Host sockets count down from 4, so index 1 is host socket 3; state 4 takes a socket out,
        // 1 brings it back.
        if (s != socket && Host().SocketActiveGet(4 - s) == 1) Host().SocketStateSet(4, 4 - s);
    }
    std::unique_ptr<Window> w = EmptyWindow(first, count);
    *result = Engine().Read(w->info);
    for (int s = 0; s < MAX_SOCKETS; ++s) {
        if (s != socket && (Host().TakenOutMask() & (1u << s))) Host().SocketStateSet(1, 4 - s);
    }
    return w->bytes;
}

bool EngineFixture::DevicePageMatchesImage(int socket, u32 deviceBlock, u32 imageBlock, u32 page) {
    std::vector<u8> stored = DevicePage(socket, deviceBlock, page);
    return std::memcmp(stored.data(), ImagePage(imageBlock, page), kPageBytes) == 0;
}

u32 EngineFixture::NthGoodBlock(const std::vector<u32>& bad, u32 logical) {
    u32 block = 0;
    // With bad blocks 1 and 5, logical 4 passes good blocks 0, 2, 3 and 4 and returns 6.
    for (u32 good = 0;; ++block) {
        if (std::find(bad.begin(), bad.end(), block) != bad.end()) continue;
        if (good++ == logical) return block;
    }
}

}  // namespace operationstest
