/*
 * Runs one simulated module as a main process and a work process in a common block. Start creates
 * the block and the main process, then waits on a promise that MainProcessBody settles from inside
 * the new process, with either the work process or the exception that start-up threw. runningMain
 * is shared by all instances, so a second Start throws while the earlier main process is alive.
 */
#include "LoadModule.h"

#include <exception>
#include <future>
#include <memory>
#include <stdexcept>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "lm_alg.h"

namespace sim {
namespace {
// The main process of the module started last; a new module may start once
// it has ended (or the operating system was reset).
PROCESS runningMain = 0;

// What the main process runs: start-up, then the module's main-process loop.
void MainProcessBody(const LoadModule::Options& options, PROCESS block,
                     const std::shared_ptr<std::promise<PROCESS>>& workCreated) {
    PROCESS work = 0;
    try {
        _STI__AddMallocInfo();
        BadBlockMgr::RegisterAllSchemes();
        if (options.afterStaticInit) options.afterStaticInit();
        work = Ose::CreateProcess(LoadModule::kWorkName, lm_alg_main, LoadModule::kWorkPriority,
                                  LoadModule::kWorkStack, block);
    } catch (...) {
        workCreated->set_exception(std::current_exception());
        throw;
    }
    // Settled before LmMainProcess is entered; otherwise Start would stay blocked for as long as
    // that loop runs.
    workCreated->set_value(work);
    LmMainProcess();
}
}  // namespace

LoadModule::~LoadModule() {
    if (Running()) Stop();
}

void LoadModule::Start(const Options& options) {
    if (runningMain && Ose::Alive(runningMain)) throw std::logic_error("a load module is already running");
    auto workCreated = std::make_shared<std::promise<PROCESS>>();
    std::future<PROCESS> work = workCreated->get_future();
    m_block = Ose::CreateBlock(kMainName);
    // The lambda holds its own copies of the options and the promise pointer, since the process
    // goes on after Start has returned.
    m_main = Ose::CreateProcess(
        kMainName, [options, block = m_block, workCreated] { MainProcessBody(options, block, workCreated); },
        kMainPriority, kMainStack, m_block);
    runningMain = m_main;
    try {
        m_work = work.get();
    } catch (...) {
        // Gives the failed module's block up to 20 seconds to end before the caller sees the
        // exception.
        Ose::WaitEnded(m_block, std::chrono::seconds(20));
        throw;
    }
}

bool LoadModule::Running() const { return m_main != 0 && Ose::Alive(m_main); }

bool LoadModule::Stop(std::chrono::milliseconds limit) {
    // A module that was never started counts as stopped.
    if (m_main == 0) return true;
    union SIGNAL* end = alloc(sizeof(SIGSELECT), LM_KILL_SIG);
    send(&end, m_main);
    return Ose::WaitEnded(m_block, limit);
}

}  // namespace sim
