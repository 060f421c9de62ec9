// A whole device erased, programmed and verified on four sockets at once, the
// way nandjob runs a job, on each path: single bus cycles (standard), the
// FPGA's page engine (fast) and the image offered as a stream (stream).
// Reports host CPU time, the job's simulated time, their ratio (simulated
// seconds per host second: how much faster than the board the simulation
// runs), and how close programming comes to the device's own limit, the
// program time of every page (64 x 1024 x 200 us), which no path can beat.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <ctime>
#include <map>
#include <sstream>
#include <string>

#include "DefaultImage.h"
#include "DeviceGeometry.h"
#include "JobOptions.h"
#include "JobRunner.h"

namespace {

constexpr double kPageProgramSeconds = 200e-6;

double ProcessCpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// The same time split into user and system (page faults, mostly).
void UserAndSystemSeconds(double& user, double& system) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    user = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6;
    system = double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

// How long each operation took in simulated time, from the job's progress
// lines ("program    result 0   pass   at 3.052269 s").
std::map<std::string, double> OperationSeconds(const std::string& terminal) {
    std::map<std::string, double> seconds;
    std::istringstream lines(terminal);
    std::string line;
    double previous = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        const size_t at = line.find(" at ");
        if (at == std::string::npos) continue;
        const double now = std::stod(line.substr(at + 4));
        seconds[name] += now - previous;
        previous = now;
    }
    return seconds;
}

void FullDeviceProgramVerify(benchmark::State& state, nandjob::FpgaKind fpga) {
    using namespace nandjob;
    JobOptions options;
    // Scheme None programs every device block, so the image fills the device.
    options.settings[kSchemeSetting] = 0;
    options.hasImageData = true;
    options.imageData = DefaultImage(kDeviceBlocks);
    options.operations = {Operation::Erase, Operation::Program, Operation::Verify};
    options.fpga = fpga;
    options.quiet = false;
    const double devices = kHostSockets;
    const double deviceLimit = double(kDevicePages) * kPageProgramSeconds;
    double cpuSeconds = 0, simulatedSeconds = 0, eraseSeconds = 0, programSeconds = 0, verifySeconds = 0;
    double userSeconds = 0, systemSeconds = 0;
    int failures = 0;
    for (auto _ : state) {
        std::ostringstream terminal;
        double userBefore = 0, systemBefore = 0, userAfter = 0, systemAfter = 0;
        UserAndSystemSeconds(userBefore, systemBefore);
        double cpuBefore = ProcessCpuSeconds();
        JobResult result = RunJob(options, terminal);
        cpuSeconds += ProcessCpuSeconds() - cpuBefore;
        UserAndSystemSeconds(userAfter, systemAfter);
        userSeconds += userAfter - userBefore;
        systemSeconds += systemAfter - systemBefore;
        simulatedSeconds += result.simulatedSeconds;
        std::map<std::string, double> operations = OperationSeconds(terminal.str());
        eraseSeconds += operations["erase"];
        programSeconds += operations["program"];
        verifySeconds += operations["verify"];
        failures += result.exitStatus != kExitPass;
    }
    const double runs = double(state.iterations());
    // The four devices are programmed at once: the job's times are each
    // device's times.
    state.counters["job_simulated_s"] = simulatedSeconds / runs;
    state.counters["sim_per_host"] = cpuSeconds > 0 ? simulatedSeconds / cpuSeconds : 0;
    state.counters["host_cpu_s"] = cpuSeconds / runs;
    state.counters["host_user_s"] = userSeconds / runs;
    state.counters["host_system_s"] = systemSeconds / runs;
    state.counters["erase_s_per_device"] = eraseSeconds / runs;
    state.counters["program_s_per_device"] = programSeconds / runs;
    state.counters["verify_s_per_device"] = verifySeconds / runs;
    state.counters["program_ratio_to_limit"] = programSeconds / runs / deviceLimit;
    state.counters["device_limit_s"] = deviceLimit;
    state.counters["host_cpu_s_per_device"] = cpuSeconds / runs / devices;
    state.counters["failed_jobs"] = failures;
}

}  // namespace

BENCHMARK_CAPTURE(FullDeviceProgramVerify, standard, nandjob::FpgaKind::Standard)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(FullDeviceProgramVerify, fast, nandjob::FpgaKind::Fast)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(FullDeviceProgramVerify, stream, nandjob::FpgaKind::Stream)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK_MAIN();
