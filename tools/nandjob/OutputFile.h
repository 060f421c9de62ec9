// The files of --out: each is written whole or not at all, and a folder that
// cannot take files is found before the job runs.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace nandjob {

// Opens `path`, lets `write` fill it, closes it and checks that every byte
// reached the file (a full disk shows only when the buffer is flushed). A
// file that could not be written whole is removed. False with a message that
// names the path and the cause.
bool WriteOutputFile(const std::string& path, const std::function<void(std::ostream&)>& write, std::string& error);

// Makes `dir` (and its parents) when missing and proves that a file can be
// written and removed in it; then removes whatever stands at the name of an
// output (an earlier run's files, links, FIFOs), so the folder holds only
// this run's files and no output is written through to another file.
bool PrepareOutputFolder(const std::string& dir, std::string& error);

// Every name below --out that a run writes or removes: its results and the
// file that proves the folder takes files.
std::vector<std::string> OutputFileNames();

}  // namespace nandjob
