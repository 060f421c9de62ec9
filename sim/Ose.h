// The real-time operating system on the PC: processes are threads, each with
// a signal queue that `receive` searches selectively, signal buffers are
// tracked so tests can see leaks, and `delay` advances simulated time instead
// of sleeping. It implements the services of ose.h for the module.
//
// Processes belong to blocks; killing a block ends every process in it. A
// process that is killed while it waits in `receive` (or on its next call into
// the operating system) ends cleanly at the top of its thread.
//
// A test, playing the host, makes its own thread a process with
// AttachCurrentThread and receives the module's answers with ReceiveFor, whose
// real-time limit only guards against a hang; no result depends on timing.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "ose.h"

namespace sim {

class Ose {
public:
    using Body = std::function<void()>;
    using DelayHook = std::function<void(OSTIME milliseconds)>;

    struct ProcessInfo {
        bool exists = false;
        std::string name;
        u32 priority = 0;
        u32 stackSize = 0;
        PROCESS block = 0;
        bool attached = false;  // a foreign thread made a process
        bool ended = false;
        // "returned", "killed" or what ended the thread's body otherwise.
        std::string endReason;
    };

    // A new, empty process block.
    static PROCESS CreateBlock(const std::string& name);
    // Creates a prioritised process in `block` and starts it running `body`.
    static PROCESS CreateProcess(const std::string& name, Body body, u32 priority, u32 stackSize,
                                 PROCESS block);
    // Makes the calling thread a process of a block of its own (or answers
    // the process it already is).
    static PROCESS AttachCurrentThread(const std::string& name);
    // Ends the calling thread's process. As for every process that ends, the
    // signals queued for it and the buffers it holds are freed.
    static void DetachCurrentThread();

    // `receive` with a real-time limit; null when nothing admitted arrived.
    static union SIGNAL* ReceiveFor(const SIGSELECT* selection, std::chrono::milliseconds limit);
    // Waits until the process, or every process of the block, has ended and
    // its thread is joined. False when the limit passed first.
    static bool WaitEnded(PROCESS pidOrBlock, std::chrono::milliseconds limit);

    static ProcessInfo Info(PROCESS pid);
    static bool Alive(PROCESS pid);
    // Signals waiting in the process's queue.
    static size_t QueueLength(PROCESS pid);

    // Signal buffers allocated and not yet freed (queued ones included).
    static size_t LiveBuffers();
    // Calls that freed or sent something that was not a live buffer.
    static size_t BufferErrors();
    // The size a live buffer was allocated with; 0 for anything else.
    static OSBUFSIZE BufferSize(union SIGNAL* sig);

    // Where `delay` goes when set. Without a hook, delay advances the clock
    // of the simulated programmer that lives, and with none an internal
    // millisecond clock.
    static void SetDelayHook(DelayHook hook);
    static u64 InternalClockMs();

    // Back to a fresh system: kills and joins every created process, ends
    // attached ones, frees every buffer, clears the counters and the hook.
    static void Reset();
};

}  // namespace sim
