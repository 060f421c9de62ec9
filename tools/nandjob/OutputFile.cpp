#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "FileWriteBuffer.h"
#include "JobOptions.h"

namespace nandjob {
namespace {

namespace fs = std::filesystem;

std::string Cause(const std::error_code& code) { return code ? ": " + code.message() : std::string(); }

constexpr const char* kWriteCheckName = ".nandjob-write-check";

// Whatever stands at an output's name is removed, never opened: an earlier
// run's file, a link, a FIFO or a socket alike, so no output can block the
// job or be written through to somewhere else.
bool RemoveEntry(const fs::path& path, std::string& error) {
    std::error_code code;
    fs::remove(path, code);
    if (!code) return true;
    error = "--out: cannot remove " + ShownPath(path.string()) + " of an earlier run" + Cause(code);
    return false;
}

}  // namespace

bool WriteOutputFile(const std::string& path, const std::function<void(std::ostream&)>& write, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write " + ShownPath(path) + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    // Only a file of its own is taken back: never a device the path names.
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    int failure = 0;
    {
        FileWriteBuffer buffer(fd);
        std::ostream out(&buffer);
        write(out);
        buffer.Flush();
        failure = buffer.Failure();
    }
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0) return true;
    error = "cannot write " + ShownPath(path) + ": " + std::strerror(failure);
    std::error_code ignored;
    if (regular) fs::remove(path, ignored);
    return false;
}

bool PrepareOutputFolder(const std::string& dir, std::string& error) {
    std::error_code code;
    fs::create_directories(dir, code);
    if (!fs::is_directory(dir, code)) {
        error = "--out: " + ShownPath(dir) + " is not a folder that can be made" + Cause(code);
        return false;
    }
    const fs::path probe = fs::path(dir) / kWriteCheckName;
    if (!RemoveEntry(probe, error)) return false;
    if (!WriteOutputFile(probe.string(), [](std::ostream& out) { out << "nandjob\n"; }, error)) {
        error = "--out: " + ShownPath(dir) + " cannot take the job's files (" + error + ")";
        return false;
    }
    for (const std::string& name : OutputFileNames())
        if (!RemoveEntry(fs::path(dir) / name, error)) return false;
    return true;
}

std::vector<std::string> OutputFileNames() {
    std::vector<std::string> names = {"events.log", "debug.log", "report.json", kWriteCheckName};
    for (int socket = 1; socket <= kHostSockets; ++socket) {
        names.push_back("socket-" + std::to_string(socket) + ".pages");
        names.push_back("read-" + std::to_string(socket) + ".bin");
    }
    return names;
}

}  // namespace nandjob
