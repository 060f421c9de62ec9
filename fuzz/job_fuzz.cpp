// libFuzzer target: short whole jobs through nandjob's own code path (the
// probe of the setting names, the host, the module's start-up, Initialize,
// power-up with its bad-block scan, the job's operations, power-down and the
// destruction of the algorithm object) with the settings, a small image, the
// sockets, factory bad blocks and injected faults taken from the input. Any
// answer of the job is allowed (a usage error, a failed socket, the module's
// error exit); a crash, a sanitizer report, or an object-pool block or host
// buffer still held once the module has destroyed its object is a finding.
//
// Input layout (every field optional; a short input leaves the rest at
// defaults): byte 0 picks the scheme (index into the registry); byte 1 the
// operations (bit 0 erase, 1 blank, 2 program, 3 verify, 4 read, 5 id; none
// set: the default program job); byte 2 the FPGA generation (low two bits)
// and the sockets that hold a device (high nibble; none: socket 1); byte 3
// the image's blocks (1 to 8 of the scheme's conformance fixture's image, at
// most what it has) and the stop request (high nibble: the check it answers
// yes from, 0 never); byte 4 the number of faults, 3 bytes each (kind,
// socket, block among the first 16); then one record per setting name the
// scheme and the engine read (the value of the scheme's conformance fixture,
// absent, a small number, all ones, a 32-bit value or a text); what remains
// is changes to the image (see fuzzing::LayChanges), so a short input is
// the fixture's valid job.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "DefaultImage.h"
#include "DeviceGeometry.h"
#include "FuzzInput.h"
#include "JobHost.h"
#include "JobRunner.h"
#include "KnownSettings.h"
#include "SettingsFile.h"

namespace {

using namespace nandjob;

using fuzzing::Input;

// Blocks of the fixture's image a job may program (the input picks how many).
constexpr u32 kFixtureImageBlocks = 8;

struct Scheme {
    u32 id;
    fuzzing::Fixture fixture;          // a valid job: its settings and image
    std::vector<std::string> names;    // every name a job with this scheme reads
};

std::vector<Scheme> g_schemes;

std::vector<u32> RegisteredSchemes() {
    // The module's start-up fills the registry; a probe job runs it.
    JobOptions options;
    options.settings[kSchemeSetting] = 0;
    std::vector<u8> image = DefaultImage(1);
    JobHost probe(options, std::move(image), u64(kBlockBytes));
    probe.ProbeSettings();
    return fuzzing::RegisteredSchemeIds();
}

// The names a job of this scheme reads, as nandjob's probe hears them with
// the fixture's settings, plus the engine's operation-time names.
std::vector<std::string> SettingNames(const Scheme& scheme) {
    JobOptions options;
    for (const auto& s : scheme.fixture.settings.strings) SetSettingValue(options, s.first, s.second);
    options.settings[kSchemeSetting] = scheme.id;
    std::vector<u8> image = DefaultImage(1);
    JobHost probe(options, std::move(image), u64(kBlockBytes));
    std::set<std::string> names;
    for (const std::string& name : probe.ProbeSettings().asked) names.insert(name);
    for (const std::string& name : KnownSettings::OperationTimeNames()) names.insert(name);
    names.erase(kSchemeSetting);
    return std::vector<std::string>(names.begin(), names.end());
}

void ApplySetting(JobOptions& options, const Scheme& scheme, const std::string& name, Input& in) {
    switch (in.Byte() % 7) {
        case 0: {
            auto text = scheme.fixture.settings.strings.find(name);
            if (text != scheme.fixture.settings.strings.end()) SetSettingValue(options, name, text->second);
            return;
        }
        case 1: return;  // absent
        case 2: SetSettingValue(options, name, std::to_string(in.Word() % (kDeviceBlocks + 8))); return;
        case 3: SetSettingValue(options, name, "0xFFFFFFFF"); return;
        case 4: SetSettingValue(options, name, std::to_string(in.Long())); return;
        case 5: SetSettingValue(options, name, std::to_string(in.Byte())); return;
        default: {
            std::string text;
            for (u8 n = in.Byte() % 40; n; --n) text.push_back(char(in.Byte()));
            options.stringSettings[name] = text;
            return;
        }
    }
}

void AddFault(JobOptions& options, Input& in) {
    const u8 kind = in.Byte();
    const int socket = 1 + in.Byte() % kHostSockets;
    const u32 block = in.Byte() % 16;
    switch (kind % 6) {
        case 0: options.badBlocks[socket].push_back(block); break;
        case 1: options.failProgram.push_back({socket, block}); break;
        case 2: options.failErase.push_back({socket, block}); break;
        case 3: options.bitflips[socket] = block; break;
        case 4: options.wrongId.insert(socket); break;
        default: options.stuckBusy.insert(socket); break;
    }
}

JobOptions OptionsFrom(Input& in, const Scheme& scheme) {
    JobOptions options;
    const u8 ops = in.Byte();
    const Operation order[] = {Operation::Erase, Operation::Blank, Operation::Program,
                               Operation::Verify, Operation::Read, Operation::Id};
    for (int bit = 0; bit < 6; ++bit)
        if (ops & (1 << bit)) options.operations.push_back(order[bit]);
    const u8 machine = in.Byte();
    options.fpga = machine % 3 == 0 ? FpgaKind::Standard : machine % 3 == 1 ? FpgaKind::Fast : FpgaKind::Stream;
    options.sockets.clear();
    for (int socket = 1; socket <= kHostSockets; ++socket)
        if (machine & (0x10 << (socket - 1))) options.sockets.insert(socket);
    if (options.sockets.empty()) options.sockets.insert(1);
    const u8 shape = in.Byte();
    const u32 imageBlocks = 1 + shape % kFixtureImageBlocks;
    options.stopAfter = shape >> 4;
    for (u8 n = in.Byte() % 8; n; --n) AddFault(options, in);
    options.settings[kSchemeSetting] = scheme.id;
    for (const std::string& name : scheme.names) ApplySetting(options, scheme, name, in);
    options.hasImageData = true;
    const std::vector<u8>& base = scheme.fixture.image;
    options.imageData.assign(base.begin(), base.begin() + long(std::min(base.size(), size_t(imageBlocks) * kBlockBytes)));
    fuzzing::LayChanges(in, options.imageData);
    options.quiet = true;
    // The names come from the probe run once per scheme at start-up.
    options.checkSettingNames = false;
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (u32 id : RegisteredSchemes()) {
        Scheme scheme{id, fuzzing::LoadFixture(id, kFixtureImageBlocks, false), {}};
        scheme.names = SettingNames(scheme);
        g_schemes.push_back(scheme);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (g_schemes.empty() || size == 0) return 0;
    Input in(data, size);
    const Scheme& scheme = g_schemes[in.Byte() % g_schemes.size()];
    JobOptions options = OptionsFrom(in, scheme);
    std::ostream nowhere(nullptr);
    JobResult result = RunJob(options, nowhere);
    if (result.poolBlocksLeft != 0 || result.hostBuffersLeft != 0 || result.badFrees != 0) {
        std::fprintf(stderr, "scheme %u: %d pool blocks, %llu host buffers left, %u bad frees (exit %d: %s)\n",
                     unsigned(scheme.id), result.poolBlocksLeft,
                     static_cast<unsigned long long>(result.hostBuffersLeft), unsigned(result.badFrees),
                     result.exitStatus, result.message.c_str());
        std::abort();
    }
    return 0;
}
