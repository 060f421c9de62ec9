#include "SimDevices.h"

#include <algorithm>
#include <filesystem>

#include "DeviceGeometry.h"
#include "MessageText.h"
#include "NandDevice.h"
#include "OutputFile.h"
#include "SimProgrammer.h"

namespace nandjob {
namespace {

int IndexOf(int hostSocket) { return 4 - hostSocket; }

// An ID a healthy part of this device never answers: same maker, another part.
const std::vector<u8> kWrongId = {0xAD, 0xDA, 0x10, 0x95};

sim::NandFpga::Generation GenerationOf(FpgaKind kind) {
    switch (kind) {
        case FpgaKind::Fast: return sim::NandFpga::Generation::kAccelerated;
        case FpgaKind::Stream: return sim::NandFpga::Generation::kStreamed;
        case FpgaKind::Standard: break;
    }
    return sim::NandFpga::Generation::kStandard;
}

bool RestoreDevice(sim::NandDevice& device, const std::string& dir, int hostSocket, std::string& error) {
    std::string path = (std::filesystem::path(dir) / ("socket-" + std::to_string(hostSocket) + ".pages")).string();
    std::error_code code;
    if (!std::filesystem::exists(path, code)) {
        error = "--devices: no dump of socket " + std::to_string(hostSocket) + " (" + ShownPath(path) +
                (code ? ": " + code.message() : std::string()) + ")";
        return false;
    }
    std::vector<DumpedPage> pages;
    if (!ReadPageDump(path, pages, error)) {
        error = "--devices: " + error;
        return false;
    }
    for (const DumpedPage& page : pages) device.PageLoad(page.page, page.bytes.data());
    return true;
}

// At the device's own mark position, or at the given spare bytes of both mark pages.
void MarkBad(sim::NandDevice& device, u32 block, const std::vector<u32>& markBytes) {
    if (markBytes.empty()) return device.MarkFactoryBad(block);
    for (u32 markPage : {0u, 1u}) device.MarkFactoryBad(block, markPage, 0x00, markBytes);
}

void InjectFaults(sim::NandDevice& device, const JobOptions& options, int hostSocket) {
    auto bad = options.badBlocks.find(hostSocket);
    if (bad != options.badBlocks.end())
        for (u32 block : bad->second) MarkBad(device, block, options.markBytes);
    for (const SocketBlock& fault : options.failProgram)
        if (fault.socket == hostSocket) device.FailProgramOn(fault.block);
    for (const SocketBlock& fault : options.failErase)
        if (fault.socket == hostSocket) device.FailEraseOn(fault.block);
    // N flipped bits: bit 0 of the first N bytes of every page's main area,
    // clear of the spare area's bad-block marks.
    auto flips = options.bitflips.find(hostSocket);
    if (flips != options.bitflips.end())
        for (u32 column = 0; column < flips->second && column < kMainBytes; ++column)
            device.AddReadFlip(sim::NandDevice::kEveryBlock, 0, column, 0x01);
    if (options.stuckBusy.count(hostSocket)) device.SetHang(sim::NandDevice::kHangAlways);
    if (options.wrongId.count(hostSocket)) device.SetIdBytes(kWrongId);
}

}  // namespace

bool ConfigureSockets(sim::SimProgrammer& programmer, const JobOptions& options, std::string& error) {
    programmer.SetFpgaGeneration(GenerationOf(options.fpga));
    for (int socket = 1; socket <= kHostSockets; ++socket) {
        bool present = options.sockets.count(socket) != 0;
        programmer.SetSocketDevice(IndexOf(socket), present);
        if (!present) continue;
        sim::NandDevice& device = *programmer.Device(IndexOf(socket));
        if (!options.devicesDir.empty() && !RestoreDevice(device, options.devicesDir, socket, error)) return false;
        InjectFaults(device, options, socket);
    }
    return true;
}

std::vector<DumpedPage> DumpSocket(sim::SimProgrammer& programmer, int hostSocket) {
    std::vector<DumpedPage> pages;
    const sim::NandDevice* device = programmer.Device(IndexOf(hostSocket));
    if (!device) return pages;
    for (u32 page = 0; page < kDevicePages; ++page) {
        if (device->PageErased(page)) continue;
        DumpedPage dumped{page, std::vector<u8>(kPageBytes)};
        device->PageRead(page, dumped.bytes.data());
        pages.push_back(std::move(dumped));
    }
    return pages;
}

bool WriteSocketDump(sim::SimProgrammer& programmer, int hostSocket, const std::string& path, std::string& error) {
    const sim::NandDevice* device = programmer.Device(IndexOf(hostSocket));
    if (!device) return true;
    std::vector<u8> page(kPageBytes);
    return WriteOutputFile(
        path,
        [&](std::ostream& out) {
            for (u32 number = 0; number < kDevicePages; ++number) {
                if (device->PageErased(number)) continue;
                device->PageRead(number, page.data());
                WritePageRecord(out, number, page.data());
            }
        },
        error);
}

std::vector<u32> MarkedBadBlocks(sim::SimProgrammer& programmer, int hostSocket, const std::vector<u32>& markBytes) {
    const std::vector<u32> bytes = markBytes.empty() ? std::vector<u32>{0} : markBytes;
    std::vector<u32> bad;
    const sim::NandDevice* device = programmer.Device(IndexOf(hostSocket));
    if (!device) return bad;
    std::vector<u8> page(kPageBytes);
    for (u32 block = 0; block < kDeviceBlocks; ++block)
        for (u32 markPage : {0u, 1u}) {
            u32 number = block * kPagesPerBlock + markPage;
            if (device->PageErased(number)) continue;
            device->PageRead(number, page.data());
            if (std::any_of(bytes.begin(), bytes.end(), [&](u32 b) { return page[kMainBytes + b] != 0xFF; })) {
                bad.push_back(block);
                break;
            }
        }
    return bad;
}

u64 PartialProgramViolations(sim::SimProgrammer& programmer) {
    u64 violations = 0;
    for (int index = 0; index < kHostSockets; ++index)
        if (const sim::NandDevice* device = programmer.Device(index))
            violations += device->PartialProgramViolations().size();
    return violations;
}

}  // namespace nandjob
