// The simulated programmer and the module on it, as the test fixtures start
// them: a programmer with a chosen FPGA generation (and a device in every
// socket), the programmer services started afresh, the scheme registry
// filled, and the engine built by the device's creation function and handed
// the host, as the module's start-up and signal 3 do. Destroying the engine
// checks that nothing of the object pool or of the host's allocations stays
// behind. Helpers build an image and windows over it, the host's block
// selection, and read the devices, the event log and the socket reports.
//
// Fixtures derive from it beside ::testing::Test and call the start-up steps
// in the order their module start-up needs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ImagePageInfo.h"
#include "NandFpga.h"
#include "SimProgrammer.h"
#include "stdnand.h"

namespace support {

// An image window over bytes the test owns.
struct Window {
    std::vector<u8> bytes;
    ImagePageInfo info;
};

class EngineBench {
public:
    using Generation = sim::NandFpga::Generation;
    // The byte at `column` of `page` of image block `block`.
    using ImageByte = u8 (*)(u32 block, u32 page, u32 column);

    sim::SimProgrammer& Sim() const { return *m_sim; }
    sim::HostStub& Host() const { return m_sim->Host(); }
    sim::NandFpga& Fpga() const { return m_sim->Fpga(); }
    sim::NandDevice& Device(int socket) const { return *m_sim->Fpga().Device(socket); }
    StdNand& Engine() const { return *m_engine; }
    bool EngineBuilt() const { return m_algorithm != nullptr; }

    // ---- start-up ----
    // A new programmer in place of the old one (with its own default FPGA,
    // or `generation`); the socket reports start anew. Any engine must be
    // destroyed first.
    void NewProgrammer();
    void NewProgrammer(Generation generation);
    void DropProgrammer() { m_sim.reset(); }
    // The programmer services' static initialiser, as at a module load.
    static void StartServices();
    // The services' host, as signal 3 registers it.
    void RegisterHost();
    // Every built scheme, then the test's own (when given).
    static void RegisterSchemes(void (*registerOwnSchemes)() = nullptr);
    // The engine from the device's creation function, handed the host.
    void CreateEngine();
    // An engine the test built itself, handed the host.
    void AdoptEngine(StdNand* engine);
    // Destroys the engine as signal 4 does (nothing without one), then
    // expects the pool and the host's allocations empty.
    void DestroyEngine();
    void ExpectNothingLeft() const;

    // ---- image and windows ----
    // An image of `blocks` blocks with main bytes from `byteAt` and the
    // spare area all ones (clean marks); the host gets it as its image.
    void MakeImage(u32 blocks, ImageByte byteAt);
    std::vector<u8>& Image() { return m_image; }
    u8* ImagePage(u32 block, u32 page);
    // Blocks [first, first + count) of the image; `stream` makes it a window
    // of the host's image stream.
    std::unique_ptr<Window> ImageWindow(u32 first, u32 count, bool stream = false) const;
    // Only blocks [first, first + count) selected for `kind` (0 erase, 1 program).
    void SelectBlocksOnly(int kind, u32 first, u32 count);

    // ---- what the devices and the host hold ----
    // A device page as stored (read faults left out).
    std::vector<u8> DevicePage(int socket, u32 block, u32 page) const;
    // Socket-fail reports made since the last call.
    std::vector<sim::SocketFailReport> NewSocketFailReports();
    // Event-log lines equal to `line`, or containing `text`.
    int EventLogLines(const std::string& line) const;
    int EventLogLinesWith(const std::string& text) const;
    // Every event-log post, one after the other with nothing between.
    std::string EventLogJoined() const;
    static bool TraceHas(const std::string& text);

    // The code and message of the host exception `action` raises; fails the
    // test when it raises none.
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

protected:
    EngineBench() = default;
    ~EngineBench();
    EngineBench(const EngineBench&) = delete;
    EngineBench& operator=(const EngineBench&) = delete;

private:
    std::unique_ptr<sim::SimProgrammer> m_sim;
    VTAlgorithm* m_algorithm = nullptr;
    StdNand* m_engine = nullptr;
    std::vector<u8> m_image;
    size_t m_reportsTaken = 0;
};

}  // namespace support
