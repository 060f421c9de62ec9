// The engine on the simulated programmer: a standard (plain data path) FPGA
// with a device in each of the four sockets, the module's services started
// afresh, the engine built by the device's creation function and initialised
// with the test's settings. Helpers build an image, windows over it, the
// host's block selection, and read the devices back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "HYN_H27U1G8F2BTR_K219_TSOP48.h"
#include "ImagePageInfo.h"
#include "NandDevice.h"
#include "SimProgrammer.h"
#include "SteeredScheme.h"
#include "stdnand.h"

namespace engine2test {

constexpr u32 kPages = HYN_H27U1G8F2BTR_K219_TSOP48::kPagesPerBlock;
constexpr u32 kPageBytes = HYN_H27U1G8F2BTR_K219_TSOP48::kPageBytes;
constexpr u32 kBlockBytes = HYN_H27U1G8F2BTR_K219_TSOP48::kBlockBytes;
constexpr u32 kMainBytes = 2048;

// Schemes by "Bad block handling type".
constexpr u32 kNone = 0;
constexpr u32 kSkip = 1;

// A window over bytes the test owns.
struct Window {
    std::vector<u8> bytes;
    ImagePageInfo info;
};

// Its helpers are public so that tables of cases can drive it.
class EngineFixture : public ::testing::Test {
public:
    EngineFixture();
    ~EngineFixture() override;

    sim::SimProgrammer& Sim() { return *m_sim; }
    sim::HostStub& Host() { return m_sim->Host(); }
    sim::NandDevice& Device(int socket);
    StdNand& Engine() { return *m_engine; }

    // Builds the engine under scheme `id` and runs Initialize.
    void Start(u32 schemeId);
    void PowerUp();
    void PowerDown();

    // An image of `blocks` blocks: every main byte names its block, page and
    // position; the spare area is all ones, so the marks are clean.
    void MakeImage(u32 blocks);
    std::vector<u8>& Image() { return m_image; }
    u8* ImagePage(u32 block, u32 page) { return &m_image[(block * kPages + page) * kPageBytes]; }
    // A window over the image's blocks [first, first + count), or over a
    // zeroed buffer of that size (for reads).
    std::unique_ptr<Window> ImageWindow(u32 first, u32 count);
    std::unique_ptr<Window> EmptyWindow(u32 first, u32 count);

    int Program(u32 first, u32 count);
    int Verify(u32 first, u32 count);
    // Reads blocks [first, first + count) of one socket (the others held out
    // through the host), as a job host does.
    std::vector<u8> ReadSocket(int socket, u32 first, u32 count, int* result);

    // Only blocks [first, first + count) selected for `kind` (0 erase, 1 program).
    void SelectOnly(int kind, u32 first, u32 count);

    // A device page as stored (read faults left out).
    std::vector<u8> DevicePage(int socket, u32 block, u32 page);
    bool DevicePageMatchesImage(int socket, u32 deviceBlock, u32 imageBlock, u32 page);
    // The skip scheme's device block for `logical`: the logical-th good block
    // of the socket, counted from block 0.
    static u32 NthGoodBlock(const std::vector<u32>& bad, u32 logical);

    // Socket-fail reports made since the last call.
    std::vector<sim::SocketFailReport> TakeReports();
    bool EventLogHas(const std::string& text) const;
    int EventLogCount(const std::string& text) const;

    // The code and message of the host exception `action` raises.
    template <class Action>
    sim::HostException Raised(Action action) {
        try {
            action();
        } catch (const sim::HostException& e) {
            return e;
        }
        ADD_FAILURE() << "no host exception raised";
        return sim::HostException(0, 0, "", "");
    }

private:
    std::unique_ptr<sim::SimProgrammer> m_sim;
    VTAlgorithm* m_algorithm = nullptr;
    StdNand* m_engine = nullptr;
    std::vector<u8> m_image;
    size_t m_reportsTaken = 0;
};

}  // namespace engine2test
