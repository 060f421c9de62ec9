// The load module's start-up on the PC, as the operating system's loader
// performs it on the board: the module's static initialisation in its fixed
// order (the programmer services first, then the scheme registry), then the
// work process "lm_alg_main" in the module's own process block, while the
// main process goes on to serve signal 252.
//
// The static initialisers are called explicitly: across files they would
// otherwise run in no fixed order, and a library may drop objects nothing
// refers to. Only one module runs at a time.
#pragma once

#include <chrono>
#include <functional>

#include "Ose.h"

namespace sim {

class LoadModule {
public:
    struct Options {
        // Runs in the main process after static initialisation and before
        // lm_alg_main is created (e.g. to exhaust the object pool).
        std::function<void()> afterStaticInit;
    };

    LoadModule() = default;
    // Stops the module when it still runs.
    ~LoadModule();
    LoadModule(const LoadModule&) = delete;
    LoadModule& operator=(const LoadModule&) = delete;

    // Starts the module; returns once lm_alg_main exists. Rethrows what the
    // static initialisation threw.
    void Start(const Options& options);
    void Start() { Start(Options{}); }

    PROCESS Block() const { return m_block; }
    PROCESS MainProcess() const { return m_main; }
    PROCESS WorkProcess() const { return m_work; }
    // The main process is still alive.
    bool Running() const;

    // Sends signal 252 to the main process and waits for the whole block to
    // end. False when it did not end within the limit.
    bool Stop(std::chrono::milliseconds limit = std::chrono::seconds(20));

    // The values the loader configures for the module's processes.
    static constexpr const char* kMainName = "5804129R";
    static constexpr u32 kMainPriority = 20;
    static constexpr u32 kMainStack = 0x1000;
    static constexpr const char* kWorkName = "lm_alg_main";
    static constexpr u32 kWorkPriority = 13;
    static constexpr u32 kWorkStack = 4000;

private:
    PROCESS m_block = 0;
    PROCESS m_main = 0;
    PROCESS m_work = 0;
};

}  // namespace sim
