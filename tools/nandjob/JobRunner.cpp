#include "JobRunner.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "DebugPrint.h"
#include "DefaultImage.h"
#include "DeviceGeometry.h"
#include "JobHost.h"
#include "PageDump.h"
#include "ReportJson.h"
#include "TerminalReport.h"

namespace nandjob {
namespace {

JobResult UsageFailure(const std::string& message) {
    JobResult result;
    result.exitStatus = kExitUsage;
    result.message = message;
    for (int socket = 1; socket <= kHostSockets; ++socket) result.sockets[socket - 1].hostSocket = socket;
    return result;
}

bool WriteBytes(const std::string& path, const std::vector<u8>& bytes, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file) error = "cannot write " + path;
    return bool(file);
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (std::string line : lines) {
        // One posted line a line: the line feed the module ends it with is the file's.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        file << line << '\n';
    }
    if (!file) error = "cannot write " + path;
    return bool(file);
}

bool WriteOutputs(const std::string& dir, const JobHost& host, const JobResult& result, std::string& error) {
    namespace fs = std::filesystem;
    auto path = [&](const std::string& name) { return (fs::path(dir) / name).string(); };
    std::string text = sim::DebugPrint::Text();
    bool ok = WriteLines(path("events.log"), host.EventLog(), error) &&
              WriteBytes(path("debug.log"), std::vector<u8>(text.begin(), text.end()), error) &&
              WriteReportJson(path("report.json"), result, error);
    for (const auto& dump : host.Dumps())
        ok = ok && WritePageDump(path("socket-" + std::to_string(dump.first) + ".pages"), dump.second, error);
    for (const auto& read : result.readBack)
        ok = ok && WriteBytes(path("read-" + std::to_string(read.first) + ".bin"), read.second, error);
    return ok;
}

}  // namespace

bool LoadJobImage(const JobOptions& options, std::vector<u8>& image, u64& givenBytes, std::string& error) {
    if (options.hasImageData) {
        image = options.imageData;
    } else if (options.imagePath.empty()) {
        image = DefaultImage();
        givenBytes = image.size();
        return true;
    } else {
        std::ifstream file(options.imagePath, std::ios::binary);
        if (!file) {
            error = "cannot read image " + options.imagePath;
            return false;
        }
        image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    givenBytes = image.size();
    const std::string name = options.hasImageData ? std::string("in memory") : options.imagePath;
    const u64 deviceBytes = u64(kDeviceBlocks) * kBlockBytes;
    if (image.empty()) {
        error = "image " + name + " is empty";
        return false;
    }
    if (givenBytes % kPageBytes != 0) {
        error = "image " + name + " is " + std::to_string(givenBytes) +
                " bytes, not a whole number of " + std::to_string(kPageBytes) + "-byte pages (main then spare)";
        return false;
    }
    if (givenBytes > deviceBytes) {
        error = "image " + name + " is " + std::to_string(givenBytes) + " bytes, more than the device's " +
                std::to_string(deviceBytes);
        return false;
    }
    image.resize(size_t((givenBytes + kBlockBytes - 1) / kBlockBytes * kBlockBytes), 0xFF);
    return true;
}

JobResult RunJob(const JobOptions& options, std::ostream& terminal) {
    std::vector<u8> image;
    u64 givenBytes = 0;
    std::string error;
    if (!LoadJobImage(options, image, givenBytes, error)) return UsageFailure(error);
    if (!options.outDir.empty()) {
        std::error_code code;
        std::filesystem::create_directories(options.outDir, code);
        if (!std::filesystem::is_directory(options.outDir))
            return UsageFailure("cannot create output folder " + options.outDir);
    }
    JobHost host(options, std::move(image), givenBytes);
    JobResult result = host.Run(options.quiet ? nullptr : &terminal, !options.outDir.empty());
    if (result.exitStatus == kExitUsage) return result;
    if (!options.outDir.empty() && !WriteOutputs(options.outDir, host, result, error)) {
        result.exitStatus = kExitFailed;
        result.message = error;
    }
    if (!options.quiet) PrintSummary(terminal, result);
    return result;
}

}  // namespace nandjob
