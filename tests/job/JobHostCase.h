// Rows of whole nandjob commands run exactly as a script runs them: each row
// gives the command, its exit status and its message, and shows that every
// file the job reads is still there afterwards, byte for byte. A command
// that would block for ever on a FIFO is freed after a while and fails its
// row instead of hanging the test.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nandjob {

struct CommandRun {
    int status = 0;
    std::string out, err;
};

struct JobHostCase {
    const char* what;
    // "DIR" at the start of an argument stands for the row's own folder.
    std::vector<std::string> args;
    int status;
    // Must appear on stderr or on the terminal ("DIR" as above). Empty:
    // stderr must stay empty.
    std::string message;
    // Makes the row's inputs and whatever stands in its output folder.
    std::function<void(const std::string& dir)> prepare = nullptr;
    // Paths below the row's folder that the job reads.
    std::vector<std::string> inputs = {};
    // Runs after the row's checks, in its folder, for what the row adds.
    std::function<void(const std::string& dir, const CommandRun& run)> check = nullptr;
    // When not 0: the largest file the command may write, in bytes, as on a
    // full disk (the write past it fails with EFBIG).
    long fileSizeLimit = 0;
};

void RunJobHostCases(const std::string& label, const std::vector<JobHostCase>& cases);

// Runs the command in its own thread; if it has not ended after a long
// while, opens every FIFO below `dir` for reading so that it can end.
CommandRun RunCommandWithoutHanging(const std::vector<std::string>& args, const std::string& dir);

void WriteTestFile(const std::string& path, const std::string& bytes);
std::string ReadTestFile(const std::string& path);

}  // namespace nandjob
