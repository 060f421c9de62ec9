#include "JobHost.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "BadBlockMgr.h"
#include "DebugPrint.h"
#include "DeviceGeometry.h"
#include "FlashAlg64.h"
#include "HostStub.h"
#include "LM_Phapi.h"
#include "LoadModule.h"
#include "Ose.h"
#include "SimDevices.h"
#include "SimProgrammer.h"
#include "TerminalReport.h"
#include "lm_alg.h"

namespace nandjob {
namespace {

// The host's current-operation codes.
constexpr u32 kHostIdCheck = 0;
constexpr u32 kHostBlankCheck = 1;
constexpr u32 kHostErase = 2;
constexpr u32 kHostProgram = 3;
constexpr u32 kHostVerify = 5;
constexpr u32 kHostRead = 6;
constexpr u32 kHostProgramWithVerify = 10;
constexpr u32 kHostVerifyReadCount = 13;

// Operation results of the engine the host tells apart.
constexpr int kOpPass = 0;
constexpr int kIdPass = 1;

constexpr u32 kStdNandType = 5;

// How long the host waits for an answer of the module before it gives up.
// Only a hang is caught this way; no result depends on it.
constexpr auto kAnswerLimit = std::chrono::seconds(30);

// Host socket number (1-4) of socket index i and back.
int IndexOf(int hostSocket) { return 4 - hostSocket; }

SIGNAL* AwaitSignal(SIGSELECT signo, PROCESS from) {
    const SIGSELECT selection[] = {1, signo};
    auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (SIGNAL* sig = sim::Ose::ReceiveFor(selection, std::chrono::milliseconds(50))) return sig;
        if (!sim::Ose::Alive(from)) return nullptr;
    }
    return nullptr;
}

}  // namespace

std::string EventLine(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

JobHost::JobHost(const JobOptions& options, std::vector<u8> image, u64 imageBytes)
    : m_options(options),
      m_image(std::move(image)),
      m_imageBlocks(u32(m_image.size() / kBlockBytes)),
      m_imageBytes(imageBytes) {
    // The image is the host's from here on, not a second copy in the options.
    m_options.imageData.clear();
    m_options.imageData.shrink_to_fit();
}

JobHost::~JobHost() { StopModule(); }

u32 JobHost::ImageBlocks() const { return m_imageBlocks; }

JobResult JobHost::Run(std::ostream* terminal, bool collectDumps) {
    JobResult result;
    for (int socket = 1; socket <= kHostSockets; ++socket) {
        result.sockets[socket - 1].hostSocket = socket;
        result.sockets[socket - 1].present = m_options.sockets.count(socket) != 0;
    }
    if (SetUp(result) && StartModule(result)) RunOperations(result, terminal);
    StopModule();
    Finish(result, collectDumps);
    return result;
}

JobHost::SettingsProbe JobHost::ProbeSettings() {
    SettingsProbe probe;
    const JobOptions jobOptions = m_options;
    // The devices play no part in Initialize: empty sockets of the same kind.
    m_options.devicesDir.clear();
    m_options.badBlocks.clear();
    m_options.failProgram.clear();
    m_options.failErase.clear();
    m_options.bitflips.clear();
    m_options.stuckBusy.clear();
    m_options.wrongId.clear();
    JobResult ignored;
    if (SetUp(ignored) && StartModule(ignored)) {
        try {
            m_algorithm->Initialize();
            probe.complete = true;
        } catch (const sim::HostException&) {
        }
    }
    StopModule();
    m_options = jobOptions;
    if (m_programmer) {
        probe.asked = m_programmer->Host().SettingQueries();
        // The image goes back to the job host until the job's own set-up.
        if (m_image.empty()) m_image = std::move(m_programmer->Host().Image());
        m_programmer.reset();
    }
    return probe;
}

bool JobHost::SetUp(JobResult& result) {
    // A fresh operating system and debug print for every job: the module is
    // started anew each time.
    sim::Ose::Reset();
    sim::DebugPrint::Clear();
    m_programmer = std::make_unique<sim::SimProgrammer>();
    std::string error;
    if (!ConfigureSockets(*m_programmer, m_options, error)) {
        result.exitStatus = kExitUsage;
        result.message = error;
        return false;
    }
    ConfigureHost();
    return true;
}

void JobHost::ConfigureHost() {
    sim::HostStub& host = m_programmer->Host();
    for (int socket = 1; socket <= kHostSockets; ++socket)
        host.SetSocketPresent(IndexOf(socket), m_options.sockets.count(socket) != 0);
    for (const auto& setting : m_options.settings) host.SetSetting(setting.first, setting.second);
    for (const auto& setting : m_options.stringSettings) host.SetStringSetting(setting.first, setting.second);
    for (const auto& option : m_options.options) host.SetOption(option.first, option.second);
    // Job text 18 is the user-data image size, unless the job names its own.
    host.SetJobString(18, std::to_string(m_imageBytes));
    for (const auto& text : m_options.jobStrings) host.SetJobString(text.first, text.second);
    host.SetJobType(m_options.jobType);
    host.SetImage(std::move(m_image));
    host.SetStreaming(m_options.fpga == FpgaKind::Stream);
    SelectBlocks();
    if (m_options.stopAfter) host.SetStopAfter(m_options.stopAfter);
}

// The host's block selection: --blocks A-B for every kind; otherwise erase
// selects the whole device and program, verify, read and blank check the
// blocks the image covers.
void JobHost::SelectBlocks() {
    sim::HostStub& host = m_programmer->Host();
    constexpr int kErase = 0, kProgram = 1;
    if (m_options.hasBlockRange) {
        for (int kind : {kErase, kProgram}) {
            host.SetAllBlockFlags(kind, false);
            for (u32 b = m_options.firstBlock; b <= m_options.lastBlock; ++b) host.SetBlockFlag(kind, b, 1);
        }
        return;
    }
    host.SetAllBlockFlags(kErase, true);
    host.SetAllBlockFlags(kProgram, false);
    for (u32 b = 0; b < ImageBlocks(); ++b) host.SetBlockFlag(kProgram, b, 1);
}

bool JobHost::StartModule(JobResult& result) {
    sim::Ose::AttachCurrentThread("nandjob host");
    m_module = std::make_unique<sim::LoadModule>();
    sim::LoadModule::Options startup;
    startup.afterStaticInit = m_options.afterStaticInit;
    m_module->Start(startup);
    SIGNAL* sig = alloc(sizeof(ProgApiSignal), PROG_API_SIG);
    sig->progApi.progApi = &m_programmer->Host();
    send(&sig, m_module->WorkProcess());
    SIGNAL* reply = AwaitSignal(PROG_API_SIG, m_module->WorkProcess());
    if (!reply) {
        result.exitStatus = kExitFailed;
        result.message = "the module did not hand over an algorithm object";
        return false;
    }
    m_algorithm = reply->algorithm.algorithm;
    free_buf(&reply);
    if (!m_algorithm || (m_algorithm->AlgoTypeGet() & 0xFFFF) != kStdNandType) {
        result.exitStatus = kExitFailed;
        result.message = "the module handed over no NAND algorithm object";
        return false;
    }
    // The host knows the family by its type: a NAND engine is a FlashAlg64.
    m_flash = static_cast<FlashAlg64*>(static_cast<FlashAlg*>(m_algorithm));
    return true;
}

void JobHost::StopModule() {
    if (!m_module) return;
    if (m_algorithm && sim::Ose::Alive(m_module->WorkProcess())) {
        SIGNAL* sig = alloc(sizeof(DestroySignal), ALGO_DESTROY_SIG);
        send(&sig, m_module->WorkProcess());
        if (SIGNAL* reply = AwaitSignal(ALGO_DESTROY_SIG, m_module->WorkProcess())) free_buf(&reply);
    }
    m_algorithm = nullptr;
    m_flash = nullptr;
    m_module->Stop();
    m_module.reset();
    sim::Ose::DetachCurrentThread();
}

template <class Call>
bool JobHost::Perform(const char* name, bool hasResult, JobResult& result, std::ostream* terminal, Call call) {
    sim::HostStub& host = m_programmer->Host();
    size_t firstReport = host.SocketFailReports().size();
    OperationRecord op;
    op.name = name;
    op.hasResult = hasResult;
    bool errorExit = false;
    try {
        op.result = call();
    } catch (const sim::HostException& e) {
        RecordErrorExit(e, result);
        errorExit = true;
        op.hasResult = false;
        op.errorExit = true;
    }
    const auto& reports = host.SocketFailReports();
    for (size_t i = firstReport; i < reports.size(); ++i)
        op.socketFails.push_back({u32(reports[i].op), reports[i].mask, reports[i].address, reports[i].detail});
    u32 presentMask = 0;
    for (int socket : m_options.sockets) presentMask |= 1u << IndexOf(socket);
    bool socketFailed = false;
    for (const SocketFailRecord& fail : op.socketFails) socketFailed |= (fail.mask & presentMask) != 0;
    bool resultPassed = !hasResult || op.result == (op.name == "id" ? kIdPass : kOpPass);
    op.passed = !errorExit && resultPassed && !socketFailed;
    result.operations.push_back(op);
    if (terminal) PrintProgress(*terminal, op, m_programmer->Clock().Seconds());
    return !errorExit;
}

void JobHost::RunOperations(JobResult& result, std::ostream* terminal) {
    sim::HostStub& host = m_programmer->Host();
    // Initialize is part of the job's set-up; only its error exit is reported.
    try {
        m_algorithm->Initialize();
    } catch (const sim::HostException& e) {
        RecordErrorExit(e, result);
        return;
    }
    if (LM_Phapi::m_BBMgr_p) result.schemeProgramBlocks = LM_Phapi::m_BBMgr_p->NumBlocksProgGet();
    if (!Perform("powerup", false, result, terminal, [&] {
            m_algorithm->PowerUp();
            return 0;
        }))
        return;
    std::vector<Operation> ops = m_options.OperationsToRun();
    for (size_t i = 0; i < ops.size(); ++i) {
        // The host ends the job when no socket is left or when its stop
        // request was answered.
        if (StopRequested()) {
            if (result.stoppedDuring.empty()) result.stoppedDuring = result.operations.back().name;
            SkipFrom(ops, i, "the host's stop request", result);
            break;
        }
        if (host.ActiveMask() == 0) {
            SkipFrom(ops, i, "no socket is left", result);
            break;
        }
        bool verifyFollows = std::find(ops.begin() + long(i) + 1, ops.end(), Operation::Verify) != ops.end();
        Operation op = ops[i];
        if (!Perform(OperationName(op), true, result, terminal, [&] { return RunOperation(op, verifyFollows); }))
            return;
        if (op == Operation::Program) NoteImageBlocksNotProgrammed(result);
        NoteSelectionWithoutImage(op, result);
    }
    if (StopRequested() && result.stoppedDuring.empty()) result.stoppedDuring = result.operations.back().name;
    host.SetCurrentOperation(kHostProgram);
    Perform("powerdown", false, result, terminal, [&] {
        m_algorithm->PowerDown();
        return 0;
    });
}

// The module's own texts as they stand, and the event-log lines it posted
// just before, which often name the cause.
void JobHost::RecordErrorExit(const sim::HostException& exit, JobResult& result) const {
    result.hasError = true;
    result.error = {exit.code, exit.line, exit.file, exit.message, {}};
    const std::vector<std::string>& log = m_programmer->Host().EventLog();
    const size_t first = log.size() > kEventsBeforeErrorExit ? log.size() - kEventsBeforeErrorExit : 0;
    for (size_t i = first; i < log.size(); ++i) result.error.eventsBefore.push_back(EventLine(log[i]));
}

bool JobHost::StopRequested() const {
    return m_options.stopAfter != 0 && m_programmer->Host().SysEvtChkCount() >= m_options.stopAfter;
}

void JobHost::SkipFrom(const std::vector<Operation>& ops, size_t first, const char* reason, JobResult& result) {
    for (size_t k = first; k < ops.size(); ++k) result.skipped.push_back(OperationName(ops[k]));
    result.skipReason = reason;
}

// The scheme programs at most its own count of blocks; image blocks of the
// selection beyond that count are never written.
void JobHost::NoteImageBlocksNotProgrammed(JobResult& result) const {
    u32 last = ImageBlocks();
    if (m_options.hasBlockRange) last = std::min(last, m_options.lastBlock + 1);
    const u32 first = m_options.hasBlockRange ? m_options.firstBlock : 0;
    const u32 programmable = std::max(first, std::min(last, result.schemeProgramBlocks));
    result.imageBlocksNotProgrammed = last > programmable ? last - programmable : 0;
}

// A selection that starts past the image leaves program and verify nothing
// to do: they pass, and the summary says why.
void JobHost::NoteSelectionWithoutImage(Operation op, JobResult& result) const {
    if (!m_options.hasBlockRange || m_options.firstBlock < ImageBlocks()) return;
    if (op != Operation::Program && op != Operation::Verify) return;
    result.withoutImageBlocks.push_back(OperationName(op));
    result.selection = std::to_string(m_options.firstBlock) + "-" + std::to_string(m_options.lastBlock);
    result.imageBlocks = ImageBlocks();
}

int JobHost::RunOperation(Operation op, bool verifyFollows) {
    sim::HostStub& host = m_programmer->Host();
    switch (op) {
        case Operation::Erase:
            host.SetCurrentOperation(kHostErase);
            return m_flash->Erase();
        case Operation::Blank:
            host.SetCurrentOperation(kHostBlankCheck);
            return m_flash->BlankCheck();
        case Operation::Program:
            host.SetCurrentOperation(verifyFollows ? kHostProgramWithVerify : kHostProgram);
            return ProgramOrVerify(true);
        case Operation::Verify:
            host.SetCurrentOperation(m_options.verifyReadCount ? kHostVerifyReadCount : kHostVerify);
            return ProgramOrVerify(false);
        case Operation::Read:
            host.SetCurrentOperation(kHostRead);
            return ReadSockets();
        case Operation::Id:
            host.SetCurrentOperation(kHostIdCheck);
            return m_flash->IDCheck();
    }
    return kOpPass;
}

namespace {

// A window over blocks [first, first + count) of a buffer that holds the
// image from block `bufferFirst` on.
ImagePageInfo WindowOver(u8* buffer, u32 bufferFirst, u32 first, u32 count, bool stream) {
    ImagePageInfo window;
    std::memset(&window, 0, sizeof window);
    u64 offset = u64(first) * kBlockBytes;
    window.beg_data_p = buffer + u64(first - bufferFirst) * kBlockBytes;
    window.end_data_p = window.beg_data_p + u64(count) * kBlockBytes - 1;
    window.BegOffsetSet(offset);
    window.first_blk = first;
    window.num_blks = count;
    window.paging_kind = stream ? ImagePageInfo::kStreamWindow : 0;
    window.stream_pos = stream ? offset : ImagePageInfo::kNoStreamPos;
    return window;
}

}  // namespace

// The host pages the image through windows of at most kWindowBlocks blocks
// and stops at the first window that does not pass.
int JobHost::ProgramOrVerify(bool program) {
    bool stream = m_options.fpga == FpgaKind::Stream;
    for (u32 first = 0; first < ImageBlocks(); first += kWindowBlocks) {
        u32 count = std::min(kWindowBlocks, ImageBlocks() - first);
        ImagePageInfo window = WindowOver(m_programmer->Host().Image().data(), 0, first, count, stream);
        AlgImagePaging& paging = *m_flash;
        int status = program ? paging.Program(window) : paging.Verify(window);
        if (status != kOpPass) return status;
    }
    return kOpPass;
}

// Reads one socket at a time, the other active sockets taken out through the
// host's socket state, so each read-back is that socket's own content.
int JobHost::ReadSockets() {
    sim::HostStub& host = m_programmer->Host();
    int status = kOpPass;
    for (int socket : m_options.sockets) {
        if (!(host.ActiveMask() & (1u << IndexOf(socket)))) continue;
        std::vector<int> takenOut;
        for (int other : m_options.sockets)
            if (other != socket && (host.ActiveMask() & (1u << IndexOf(other)))) takenOut.push_back(other);
        for (int other : takenOut) host.SocketStateSet(4, other);
        status = ReadOneSocket(socket);
        for (int other : takenOut) host.SocketStateSet(1, other);
        if (status != kOpPass) break;
    }
    return status;
}

int JobHost::ReadOneSocket(int hostSocket) {
    u32 first = m_options.hasBlockRange ? m_options.firstBlock : 0;
    u32 blocks = m_options.hasBlockRange ? m_options.lastBlock - m_options.firstBlock + 1 : ImageBlocks();
    // What the device does not deliver stays as the host's buffer was: erased.
    std::vector<u8>& buffer = m_readBack[hostSocket];
    buffer.assign(size_t(blocks) * kBlockBytes, 0xFF);
    for (u32 done = 0; done < blocks; done += kWindowBlocks) {
        u32 count = std::min(kWindowBlocks, blocks - done);
        ImagePageInfo window = WindowOver(buffer.data(), first, first + done, count, false);
        AlgImagePaging& paging = *m_flash;
        int status = paging.Read(window);
        if (status != kOpPass) return status;
    }
    return kOpPass;
}

void JobHost::Finish(JobResult& result, bool collectDumps) {
    if (!m_programmer) return;
    sim::HostStub& host = m_programmer->Host();
    result.poolBlocksLeft = LM_Phapi::AlignedBufLiveCount();
    result.hostBuffersLeft = host.LiveAllocations();
    result.badFrees = host.BadFrees();
    m_eventLog = host.EventLog();
    m_askedSettings = host.SettingQueries();
    result.simulatedSeconds = m_programmer->Clock().Seconds();
    result.partialProgramViolations = PartialProgramViolations(*m_programmer);
    result.readBack = std::move(m_readBack);
    for (SocketSummary& socket : result.sockets) {
        if (!socket.present) continue;
        u32 bit = 1u << IndexOf(socket.hostSocket);
        for (const auto& report : host.SocketFailReports())
            if (report.mask & bit) {
                socket.failed = true;
                socket.failOperation = u32(report.op);
                socket.failAddress = report.address;
                break;
            }
        socket.badBlocks = MarkedBadBlocks(*m_programmer, socket.hostSocket, m_options.markBytes);
        if (collectDumps) m_dumps[socket.hostSocket] = DumpSocket(*m_programmer, socket.hostSocket);
    }
    if (result.exitStatus != kExitPass) return;
    if (result.hasError) {
        result.exitStatus = kExitErrorExit;
        result.message = "the module took its error exit";
        return;
    }
    for (const OperationRecord& op : result.operations)
        if (!op.passed) {
            result.exitStatus = kExitFailed;
            result.message = "operation " + op.name + " did not pass on every socket";
            return;
        }
}

std::vector<DumpedPage> JobHost::DumpOf(int hostSocket) const {
    return m_programmer ? DumpSocket(*m_programmer, hostSocket) : std::vector<DumpedPage>();
}

bool JobHost::WriteDump(int hostSocket, const std::string& path, std::string& error) const {
    return m_programmer && WriteSocketDump(*m_programmer, hostSocket, path, error);
}

}  // namespace nandjob
