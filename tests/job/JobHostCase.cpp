#include "JobHostCase.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "CommandLine.h"
#include "ScopedTempDir.h"

namespace nandjob {
namespace {

namespace fs = std::filesystem;

// Far beyond any job these rows run, also under the sanitizers or an emulator.
constexpr auto kHangLimit = std::chrono::seconds(120);

std::string InDir(const std::string& text, const std::string& dir) {
    return text.rfind("DIR", 0) == 0 ? dir + text.substr(3) : text;
}

// Every "DIR" of a message stands for the row's folder.
std::string MessageIn(std::string text, const std::string& dir) {
    for (size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at + dir.size()))
        text.replace(at, 3, dir);
    return text;
}

// What a path holds: its kind, and its bytes when it is a regular file.
std::string Snapshot(const std::string& path) {
    std::error_code code;
    const fs::file_status entry = fs::symlink_status(path, code);
    if (code || entry.type() == fs::file_type::not_found) return "missing";
    if (!fs::is_regular_file(path, code)) return "kind " + std::to_string(int(entry.type()));
    return "file " + ReadTestFile(path);
}

// Opens each FIFO below `dir` for reading and reads it empty until `done`.
void DrainFifos(const std::string& dir, const std::atomic<bool>& done) {
    std::vector<int> readers;
    std::error_code code;
    for (const auto& entry : fs::recursive_directory_iterator(dir, code))
        if (entry.symlink_status().type() == fs::file_type::fifo)
            readers.push_back(::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    char sink[4096];
    while (!done) {
        for (int fd : readers)
            if (fd >= 0)
                while (::read(fd, sink, sizeof sink) > 0) {
                }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int fd : readers)
        if (fd >= 0) ::close(fd);
}

// Files this process writes may grow to `bytes` at most while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long bytes) : m_active(bytes > 0) {
        if (!m_active) return;
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_before;
        limit.rlim_cur = rlim_t(bytes);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        if (!m_active) return;
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    bool m_active;
    struct rlimit m_before {};
    void (*m_signal)(int) = SIG_DFL;
};

}  // namespace

void WriteTestFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

std::string ReadTestFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

CommandRun RunCommandWithoutHanging(const std::vector<std::string>& args, const std::string& dir) {
    CommandRun run;
    std::atomic<bool> done{false};
    std::thread job([&] {
        std::ostringstream out, err;
        run.status = RunCommandLine(args, out, err);
        run.out = out.str();
        run.err = err.str();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!done) {
        ADD_FAILURE() << "the job still runs after " << kHangLimit.count() << " s: blocked on a FIFO?";
        DrainFifos(dir, done);
    }
    job.join();
    return run;
}

void RunJobHostCases(const std::string& label, const std::vector<JobHostCase>& cases) {
    for (const JobHostCase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::ScopedTempDir folder(label);
        const std::string dir = folder.Path();
        if (c.prepare) c.prepare(dir);
        std::vector<std::string> before;
        for (const std::string& input : c.inputs) before.push_back(Snapshot(InDir(input, dir)));
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(InDir(arg, dir));
        CommandRun run;
        {
            FileSizeLimit limit(c.fileSizeLimit);
            run = RunCommandWithoutHanging(args, dir);
        }
        EXPECT_EQ(run.status, c.status) << run.err << run.out;
        if (c.message.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE((run.err + run.out).find(MessageIn(c.message, dir)), std::string::npos) << run.err << run.out;
        for (size_t i = 0; i < c.inputs.size(); ++i)
            EXPECT_TRUE(Snapshot(InDir(c.inputs[i], dir)) == before[i]) << c.inputs[i] << " is not as it was";
        if (c.check) c.check(dir, run);
    }
}

}  // namespace nandjob
