// Builds the simulated programmer, starts the programmer services and the
// scheme registry (with the engine test scheme), creates the engine through
// AlgoCreate and hands it the host, as the module's start-up and signal 3 do.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "EngineBench.h"
#include "EngineTestScheme.h"
#include "stdnand.h"

namespace enginetest {

class EngineFixture : public ::testing::Test, public support::EngineBench {
protected:
    EngineFixture();
    ~EngineFixture() override;

    EngineTestScheme& Scheme() { return *EngineTestScheme::current; }

    // Initialize with the settings set so far (the test scheme by default).
    void Initialize() { Engine().Initialize(); }
    // A new engine for a copy of the device record with other m_OptFlags3
    // (and other changes `adjust` makes), with an optional die table; the
    // old one must be destroyed first (DestroyEngine, which checks the pool
    // and host allocations afterwards). Registers the host as signal 3 does.
    void RecreateEngine(u32 optFlags3 = 0, NandDieInfo* dies = nullptr);
    DEVPARMS& Parms() { return m_parms; }

    bool EventLogHas(const std::string& line) const { return EventLogCount(line) > 0; }
    int EventLogCount(const std::string& line) const { return EventLogLines(line); }
    // EventLogJoined (of the bench) reads a text longer than one post's 85
    // characters whole.
    bool EventLogContains(const std::string& text) const { return EventLogJoined().find(text) != std::string::npos; }

private:
    DEVPARMS m_parms;
};

}  // namespace enginetest
