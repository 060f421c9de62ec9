// Plays the programmer's host for one job on the simulated programmer: starts
// the module through its signal protocol, hands over the host interface,
// calls the algorithm object's operations the way the host firmware does
// (Initialize, PowerUp, the job's operations, PowerDown), answers the module's
// questions from the job's options, and records what happened.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "JobOptions.h"
#include "JobResult.h"
#include "PageDump.h"

class FlashAlg64;
class VTAlgorithm;

namespace sim {
class SimProgrammer;
class LoadModule;
class HostException;
}  // namespace sim

namespace nandjob {

// An event-log line as posted, without the line break the module may end it with.
std::string EventLine(std::string line);

class JobHost {
public:
    // `image` is padded to whole blocks; `imageBytes` is its length as given.
    // The image moves on to the host stand-in, which holds the job's only copy.
    JobHost(const JobOptions& options, std::vector<u8> image, u64 imageBytes);
    ~JobHost();
    JobHost(const JobHost&) = delete;
    JobHost& operator=(const JobHost&) = delete;

    // Before Run: starts the module on a host set up like the job's (without
    // the devices' contents and faults), runs its Initialize and answers every
    // setting name the module asked for on the way. `complete` is false when
    // Initialize ended in the error exit, so later names went unasked.
    struct SettingsProbe {
        std::vector<std::string> asked;
        bool complete = false;
    };
    SettingsProbe ProbeSettings();

    // Every setting name the module asked for during Run, in order.
    const std::vector<std::string>& AskedSettings() const { return m_askedSettings; }

    // Runs the whole job; progress lines go to `terminal` when given. Device
    // dumps are collected when `collectDumps` is set.
    JobResult Run(std::ostream* terminal, bool collectDumps);

    // Each present host socket's device contents at the end of the job
    // (collected when Run was asked to).
    const std::map<int, std::vector<DumpedPage>>& Dumps() const { return m_dumps; }
    // Host socket N's device contents now, after Run (empty without a
    // programmer): one socket at a time, where Dumps would hold all four.
    std::vector<DumpedPage> DumpOf(int hostSocket) const;
    // Writes the socket-N.pages dump of host socket N straight from its
    // device, after Run. False with a message when it cannot be written.
    bool WriteDump(int hostSocket, const std::string& path, std::string& error) const;
    const std::vector<std::string>& EventLog() const { return m_eventLog; }

    // Windows hold at most this many blocks; the host pages longer images.
    static constexpr u32 kWindowBlocks = 16;

private:
    bool SetUp(JobResult& result);
    void ConfigureHost();
    bool StartModule(JobResult& result);
    void StopModule();
    void RunOperations(JobResult& result, std::ostream* terminal);
    // Runs `call` as the operation `name`; false when the module took its error exit.
    template <class Call>
    bool Perform(const char* name, bool hasResult, JobResult& result, std::ostream* terminal, Call call);
    int RunOperation(Operation op, bool verifyFollows);
    int ProgramOrVerify(bool program);
    int ReadSockets();
    int ReadOneSocket(int hostSocket);
    u32 ImageBlocks() const;
    bool StopRequested() const;
    void SkipFrom(const std::vector<Operation>& ops, size_t first, const char* reason, JobResult& result);
    void NoteImageBlocksNotProgrammed(JobResult& result) const;
    void NoteSelectionWithoutImage(Operation op, JobResult& result) const;
    void RecordErrorExit(const sim::HostException& exit, JobResult& result) const;
    void SelectBlocks();
    void Finish(JobResult& result, bool collectDumps);

    JobOptions m_options;
    // Until the host stand-in takes it over at set-up.
    std::vector<u8> m_image;
    u32 m_imageBlocks;
    u64 m_imageBytes;
    std::unique_ptr<sim::SimProgrammer> m_programmer;
    std::unique_ptr<sim::LoadModule> m_module;
    VTAlgorithm* m_algorithm = nullptr;
    FlashAlg64* m_flash = nullptr;
    std::map<int, std::vector<u8>> m_readBack;
    std::map<int, std::vector<DumpedPage>> m_dumps;
    std::vector<std::string> m_eventLog;
    std::vector<std::string> m_askedSettings;
};

}  // namespace nandjob
