// What nandjob says: a module error exit shows the event-log lines that name
// its cause, no input is accepted in silence, a selection that leaves the
// image nothing to program is said, and long names and values are cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "DefaultImage.h"
#include "DeviceGeometry.h"
#include "JobHostCase.h"
#include "JobResult.h"

using namespace nandjob;

namespace {

std::string ImageBytes(const std::vector<u8>& image) { return std::string(image.begin(), image.end()); }

nlohmann::json Report(const std::string& dir) {
    std::ifstream file(dir + "/out/report.json");
    EXPECT_TRUE(file.good()) << "no report.json";
    return file ? nlohmann::json::parse(file) : nlohmann::json();
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// The report's last_events are consecutive lines of events.log.
void ExpectLastEventsFromTheLog(const std::string& dir, const nlohmann::json& error) {
    ASSERT_TRUE(error["last_events"].is_array()) << error.dump();
    const std::vector<std::string> shown = error["last_events"].get<std::vector<std::string>>();
    ASSERT_FALSE(shown.empty());
    EXPECT_LE(shown.size(), kEventsBeforeErrorExit);
    const std::vector<std::string> log = Lines(dir + "/out/events.log");
    EXPECT_NE(std::search(log.begin(), log.end(), shown.begin(), shown.end()), log.end()) << error.dump();
}

}  // namespace

// The engine's error message for a marked image page is a trace of its
// variables; the line that names the cause came just before it in the
// event log, and the report and the summary show it. The module's own
// message stays as it was.
TEST(JobHostMessages, AnErrorExitExplainsItself) {
    std::vector<u8> marked = DefaultImage(1);
    marked[kMainBytes] = 0x00;
    RunJobHostCases("error-exit", {
        {"bad-block mark in the image", {"--image", "DIR/image.bin", "--sockets", "1", "--out", "DIR/out", "program"},
         kExitErrorExit,
         "  the event log's last lines before it:\n"
         "    Skt2 bad blocks= <disabled> \n"
         "    Skt1 bad blocks= < 0>\n"
         "    Datafile has invalid bad block mark: blk=0, page=0\n",
         [&](const std::string& dir) { WriteTestFile(dir + "/image.bin", ImageBytes(marked)); },
         {"DIR/image.bin"},
         [](const std::string& dir, const CommandRun&) {
             const nlohmann::json error = Report(dir)["error"];
             EXPECT_EQ(error["message"], "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, "
                                         "m_BadBlkmarkOffset = 0\n");
             ExpectLastEventsFromTheLog(dir, error);
             const auto shown = error["last_events"].get<std::vector<std::string>>();
             EXPECT_NE(std::find(shown.begin(), shown.end(), "Datafile has invalid bad block mark: blk=0, page=0"),
                       shown.end());
         }},
        {"error exit in Initialize", {"--scheme", "999", "--sockets", "1", "--out", "DIR/out"}, kExitErrorExit,
         "Unsupported Bad block handling type ID=0x3E7\n  the event log's last lines before it:\n", nullptr, {},
         [](const std::string& dir, const CommandRun&) { ExpectLastEventsFromTheLog(dir, Report(dir)["error"]); }},
    });
}
