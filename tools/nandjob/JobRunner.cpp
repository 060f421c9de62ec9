/*
 * Takes one job from its options to an exit status: RunJob loads the image, refuses unusable
 * folders and unknown setting names, clears the output folder, lets JobHost run the operations,
 * then writes the results and, unless quiet, prints the summary. The checks come before anything
 * in the output folder is touched, and each one that fails ends the job through UsageFailure. A
 * failing helper puts its message in one shared error string. WriteOutputs asks the host for the
 * dumps and the event log, so the host that ran the job must outlive the writing.
 */
#include "JobRunner.h"

#include <filesystem>

#include "BoundedRead.h"
#include "DebugPrint.h"
#include "DefaultImage.h"
#include "DeviceGeometry.h"
#include "JobHost.h"
#include "KnownSettings.h"
#include "MessageText.h"
#include "OutputFile.h"
#include "PageDump.h"
#include "ReportJson.h"
#include "TerminalReport.h"

namespace nandjob {
namespace {

// Nothing ran, but the sockets still get their numbers, host socket 1 at index 0 up to 4 at index
// 3; their present flags stay false.
JobResult UsageFailure(const std::string& message) {
    JobResult result;
    result.exitStatus = kExitUsage;
    result.message = message;
    for (int socket = 1; socket <= kHostSockets; ++socket) result.sockets[socket - 1].hostSocket = socket;
    return result;
}

// A folder the job reads from: it must exist, be a folder and be searchable.
bool CheckInputFolder(const std::string& dir, const char* option, std::string& error) {
    // An empty path means the option was not given, which is no error.
    if (dir.empty()) return true;
    std::error_code code;
    const auto status = std::filesystem::status(dir, code);
    // An ordinary file sets no error code, so the system's cause is appended only when there is
    // one.
    if (code || !std::filesystem::is_directory(status)) {
        error = std::string(option) + ": " + ShownPath(dir) + " is not a folder" +
                (code ? ": " + code.message() : std::string());
        return false;
    }
    // A folder can pass the type check and still refuse to be listed; opening a listing shows that
    // now instead of in the middle of the job.
    std::filesystem::directory_iterator listing(dir, code);
    if (code) {
        error = std::string(option) + ": cannot search folder " + ShownPath(dir) + ": " + code.message();
        return false;
    }
    return true;
}

// A file the job reads, and how the command line named it.
struct JobInput {
    std::string path;
    std::string what;
};

std::vector<JobInput> InputsOf(const JobOptions& options) {
    std::vector<JobInput> inputs;
    // LoadJobImage prefers in-memory data to a path, so a path given beside such data is not read
    // and cannot clash with an output.
    if (!options.imagePath.empty() && !options.hasImageData)
        inputs.push_back({options.imagePath, "the image (--image)"});
    for (const std::string& path : options.settingsFiles) inputs.push_back({path, "a settings file (--settings)"});
    if (!options.devicesDir.empty())
        for (int socket : options.sockets) {
            // WriteOutputs names its dumps the same way, so one run's output folder can be the
            // next run's --devices folder.
            const std::string name = "socket-" + std::to_string(socket) + ".pages";
            inputs.push_back({(std::filesystem::path(options.devicesDir) / name).string(),
                              "the dump of socket " + std::to_string(socket) + " (--devices)"});
        }
    return inputs;
}

// The job clears --out before it loads its dumps and writes it long after it
// read the image and the settings: --out must hold none of them. Checked
// before anything in --out is touched, so a refused job leaves every file as
// it was.
bool RefuseOutputsOverInputs(const JobOptions& options, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code code;
    // The comparison is of the folders themselves, not their spelling, so a link or a relative
    // path is caught too. On an error it answers false: an output folder that does not exist yet
    // holds no input and passes.
    if (!options.devicesDir.empty() && fs::equivalent(options.devicesDir, options.outDir, code)) {
        error = "--out: " + ShownPath(options.outDir) +
                " is the --devices folder, whose dumps the job starts from; write the results to another folder " +
                "(nothing was changed)";
        return false;
    }
    const std::vector<JobInput> inputs = InputsOf(options);
    // This catches single files: an image or settings file kept in the output folder under an
    // output's name, or a dump that is linked there.
    for (const std::string& name : OutputFileNames()) {
        const fs::path output = fs::path(options.outDir) / name;
        for (const JobInput& input : inputs)
            if (fs::equivalent(input.path, output, code)) {
                error = "--out: " + ShownPath(output.string()) + " is " + input.what +
                        ", which the job would replace; write the results to another folder (nothing was changed)";
                return false;
            }
    }
    return true;
}

bool WriteBytes(const std::string& path, const std::vector<u8>& bytes, std::string& error) {
    const char* data = reinterpret_cast<const char*>(bytes.data());
    return WriteOutputFile(path, [&](std::ostream& out) { out.write(data, std::streamsize(bytes.size())); }, error);
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
    return WriteOutputFile(
        path,
        [&](std::ostream& out) {
            // One posted line a line: the line feed the module ends it with is the file's.
            for (const std::string& line : lines) out << EventLine(line) << '\n';
        },
        error);
}

// The report comes last, so no report stands beside dumps that are missing.
bool WriteOutputs(const std::string& dir, const JobHost& host, const JobResult& result, std::string& error) {
    namespace fs = std::filesystem;
    auto path = [&](const std::string& name) { return (fs::path(dir) / name).string(); };
    // Once one write fails, ok short-circuits all the later ones, so error keeps the first cause.
    bool ok = true;
    for (const SocketSummary& socket : result.sockets)
        if (socket.present)
            ok = ok && host.WriteDump(socket.hostSocket, path("socket-" + std::to_string(socket.hostSocket) + ".pages"),
                                      error);
    for (const auto& read : result.readBack)
        ok = ok && WriteBytes(path("read-" + std::to_string(read.first) + ".bin"), read.second, error);
    const std::string text = sim::DebugPrint::Text();
    ok = ok && WriteLines(path("events.log"), host.EventLog(), error) &&
         WriteOutputFile(path("debug.log"), [&](std::ostream& out) { out << text; }, error);
    return ok && WriteReportJson(path("report.json"), result, error);
}

}  // namespace

// The source is in-memory data first, then the embedded default when no path is given, then the
// file. The default returns early, past the checks and the padding. When a file cannot be read,
// givenBytes is left as the caller set it.
bool LoadJobImage(const JobOptions& options, std::vector<u8>& image, u64& givenBytes, std::string& error) {
    const u64 deviceBytes = u64(kDeviceBlocks) * kBlockBytes;
    if (options.hasImageData) {
        image = options.imageData;
    } else if (options.imagePath.empty()) {
        image = DefaultImage();
        givenBytes = image.size();
        return true;
    } else if (ReadFileAtMost(options.imagePath, deviceBytes, image, "image", error) != BoundedRead::Ok) {
        return false;
    }
    givenBytes = image.size();
    const std::string name = options.hasImageData ? std::string("in memory") : ShownPath(options.imagePath);
    // Zero is a whole number of pages, so the page check below would let an empty image through.
    if (image.empty()) {
        error = "image " + name + " is empty";
        return false;
    }
    if (givenBytes % kPageBytes != 0) {
        error = "image " + name + " is " + std::to_string(givenBytes) +
                " bytes, not a whole number of " + std::to_string(kPageBytes) + "-byte pages (main then spare)";
        return false;
    }
    // In-memory data has not been through the size-limited read, so its upper bound is enforced
    // here.
    if (givenBytes > deviceBytes) {
        error = "image " + name + " is " + std::to_string(givenBytes) + " bytes, more than the device's " +
                std::to_string(deviceBytes);
        return false;
    }
    // Rounds up to the next whole block: at 64 pages a block, 65 pages become 128, while 64 stay
    // 64. Erased NAND reads as 0xFF, so the added pages look unprogrammed.
    image.resize(size_t((givenBytes + kBlockBytes - 1) / kBlockBytes * kBlockBytes), 0xFF);
    return true;
}

JobResult RunJob(const JobOptions& options, std::ostream& terminal) {
    std::vector<u8> image;
    u64 givenBytes = 0;
    std::string error;
    if (!LoadJobImage(options, image, givenBytes, error)) return UsageFailure(error);
    if (!CheckInputFolder(options.devicesDir, "--devices", error)) return UsageFailure(error);
    if (!options.outDir.empty() && !RefuseOutputsOverInputs(options, error)) return UsageFailure(error);
    // The image is moved into the host and must not be used here afterwards; its length before
    // padding goes along separately.
    JobHost host(options, std::move(image), givenBytes);
    // Every setting must be one the module reads; when its Initialize fails
    // on the probe host the job shows the module's own error instead.
    const JobHost::SettingsProbe probe =
        options.checkSettingNames ? host.ProbeSettings() : JobHost::SettingsProbe{};
    // Only a complete probe can condemn a name: a list cut short by a failed Initialize would lack
    // names the module reads later.
    if (probe.complete) {
        std::vector<std::string> names;
        for (const auto& setting : options.settings) names.push_back(setting.first);
        for (const auto& setting : options.stringSettings) names.push_back(setting.first);
        error = KnownSettings(probe.asked).CheckNames(names);
        if (!error.empty()) return UsageFailure(error);
    }
    // Only a job that will run clears the results of an earlier one.
    if (!options.outDir.empty() && !PrepareOutputFolder(options.outDir, error)) return UsageFailure(error);
    JobResult result = host.Run(options.quiet ? nullptr : &terminal, false);
    // A usage failure from the host also returns without outputs or summary; the caller has the
    // message in the result.
    if (result.exitStatus == kExitUsage) return result;
    // A failed write replaces the status and message that Run left, even those of an error exit;
    // hasError and the error record stay. The summary comes afterwards so that it is given this
    // final state.
    if (!options.outDir.empty() && !WriteOutputs(options.outDir, host, result, error)) {
        result.exitStatus = kExitFailed;
        result.message = error;
        result.outputFailed = true;
    }
    if (!options.quiet) PrintSummary(terminal, result);
    return result;
}

}  // namespace nandjob
