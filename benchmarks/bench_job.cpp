// A whole device programmed and verified on four sockets at once through the
// standard path, the way nandjob runs a job: host CPU time and simulated time
// per device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <sstream>

#include "DefaultImage.h"
#include "DeviceGeometry.h"
#include "JobOptions.h"
#include "JobRunner.h"

namespace {

double ProcessCpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

void FullDeviceProgramVerify(benchmark::State& state) {
    using namespace nandjob;
    JobOptions options;
    // Scheme None programs every device block, so the image fills the device.
    options.settings[kSchemeSetting] = 0;
    options.hasImageData = true;
    options.imageData = DefaultImage(kDeviceBlocks);
    options.operations = {Operation::Program, Operation::Verify};
    options.fpga = FpgaKind::Standard;
    options.quiet = true;
    const double devices = kHostSockets;
    double cpuSeconds = 0, simulatedSeconds = 0;
    int failures = 0;
    for (auto _ : state) {
        std::ostringstream terminal;
        double cpuBefore = ProcessCpuSeconds();
        JobResult result = RunJob(options, terminal);
        cpuSeconds += ProcessCpuSeconds() - cpuBefore;
        simulatedSeconds += result.simulatedSeconds;
        failures += result.exitStatus != kExitPass;
    }
    double runs = double(state.iterations());
    state.counters["host_cpu_s_per_device"] = cpuSeconds / runs / devices;
    state.counters["simulated_s_per_job"] = simulatedSeconds / runs;
    state.counters["simulated_s_per_device"] = simulatedSeconds / runs / devices;
    state.counters["failed_jobs"] = failures;
    state.counters["pages_per_device"] = double(kDevicePages);
}

}  // namespace

BENCHMARK(FullDeviceProgramVerify)->Iterations(1)->Unit(benchmark::kSecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
