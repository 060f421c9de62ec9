// Builds the simulated programmer, starts the programmer services and the
// scheme registry (with the engine test scheme), creates the engine through
// AlgoCreate and hands it the host, as the module's start-up and signal 3 do.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineTestScheme.h"
#include "SimProgrammer.h"
#include "stdnand.h"

namespace enginetest {

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture();
    ~EngineFixture() override;

    sim::SimProgrammer& Sim() { return *m_sim; }
    sim::HostStub& Host() { return m_sim->Host(); }
    StdNand& Engine() { return *m_engine; }
    EngineTestScheme& Scheme() { return *EngineTestScheme::current; }

    // Initialize with the settings set so far (the test scheme by default).
    void Initialize() { m_engine->Initialize(); }
    // Destroys the engine as signal 4 does; the fixture checks the pool and
    // host allocations afterwards.
    void DestroyEngine();
    // A new engine for a copy of the device record with other m_OptFlags3
    // (and other changes `adjust` makes), with an optional die table; the
    // old one must be destroyed first. Registers the host as signal 3 does.
    void RecreateEngine(u32 optFlags3 = 0, NandDieInfo* dies = nullptr);
    DEVPARMS& Parms() { return m_parms; }

    bool EventLogHas(const std::string& line) const;
    int EventLogCount(const std::string& line) const;
    // Every event-log post, one after the other with nothing between: a text
    // longer than one post's 85 characters reads whole here.
    std::string EventLogJoined() const;
    bool EventLogContains(const std::string& text) const { return EventLogJoined().find(text) != std::string::npos; }

    template <class Action>
    sim::HostException Raised(Action action) {
        try {
            action();
        } catch (const sim::HostException& e) {
            return e;
        }
        ADD_FAILURE() << "no host exception raised";
        return sim::HostException(0, 0, "", "");
    }

private:
    std::unique_ptr<sim::SimProgrammer> m_sim;
    DEVPARMS m_parms;
    VTAlgorithm* m_algorithm = nullptr;
    StdNand* m_engine = nullptr;
};

}  // namespace enginetest
