/*
 * Runs simulated processes on real threads and passes tracked buffers between them. One mutex in
 * System guards the tables of processes, blocks and buffers, and a thread-local pointer tells each
 * call which process is making it. A buffer goes from alloc through send into the target's queue
 * and out through receive; its owner changes on the way, so what a process still holds can be
 * freed when it ends. Killing is cooperative: a flag is set, and a created process unwinds by
 * exception at its next checking call, up to RunProcess, which records the end for WaitEnded and
 * Info.
 */
#include "Ose.h"

#include "SimProgrammer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sim {
namespace {

// Thrown into a killed process at its next call into the operating system and
// caught at the top of its thread; never seen by anything else.
struct ProcessKilled {};

// An ended process stays in the table until Reset, so Info can still report how it ended and
// WaitEnded can still join its thread.
struct Process {
    PROCESS id = 0;
    std::string name;
    u32 priority = 0;
    u32 stackSize = 0;
    PROCESS block = 0;
    // Set when the thread was not started here: `thread` then stays empty, and no RunProcess is
    // there to mark the end.
    bool attached = false;
    std::deque<void*> queue;
    // Only a request to stop. `ended` is set by EndLocked, which for a created process runs on its
    // own thread after the body has unwound.
    bool killed = false;
    bool ended = false;
    std::string endReason;
    std::condition_variable wake;
    std::thread thread;
};

struct Buffer {
    OSBUFSIZE size = 0;
    PROCESS sender = 0;
    // The process holding it: whoever allocated or last received it. The
    // system frees what a process holds when the process ends.
    PROCESS owner = 0;
};

struct System {
    // Not recursive: code holding it must not call a function that takes it, or the thread
    // deadlocks.
    std::mutex lock;
    std::condition_variable ended;
    std::map<PROCESS, std::unique_ptr<Process>> processes;
    std::map<PROCESS, std::string> blocks;
    std::unordered_map<void*, Buffer> buffers;
    size_t bufferErrors = 0;
    // Blocks and processes draw from this one counter, so an id names one or the other. Reset
    // leaves it running, which keeps a late thread's cleanup by owner id away from a newer
    // process's buffers.
    PROCESS nextId = 0x10001;
    Ose::DelayHook delayHook;
    u64 internalClockMs = 0;
    // Processes whose threads would not end at Reset: kept, never freed, so a
    // late thread never touches freed memory.
    std::vector<std::unique_ptr<Process>> stuck;
};

System& Sys() {
    static System* system = new System;  // lives as long as any thread may use it
    return *system;
}

thread_local Process* current = nullptr;

SIGSELECT SignalNumberOf(const void* buffer) {
    SIGSELECT number;
    std::memcpy(&number, buffer, sizeof number);
    return number;
}

// `selection[0]` is the count and the numbers follow it: {2, 10, 20} admits 10 and 20. A null
// selection or a count of 0 admits everything.
bool Admits(const SIGSELECT* selection, SIGSELECT number) {
    if (!selection || selection[0] == 0) return true;
    for (SIGSELECT k = 1; k <= selection[0]; ++k)
        if (selection[k] == number) return true;
    return false;
}

// Caller holds the lock.
void FreeLocked(System& sys, void* buffer) {
    // The table is consulted before the memory is touched, so a second free of the same pointer,
    // or a foreign one, is counted instead of reaching std::free.
    if (sys.buffers.erase(buffer) == 0) {
        ++sys.bufferErrors;
        return;
    }
    std::free(buffer);
}

void FreeQueueLocked(System& sys, Process& process) {
    for (void* buffer : process.queue) FreeLocked(sys, buffer);
    process.queue.clear();
}

// Caller holds the lock, as other threads set `killed`. A thread that is no process passes.
void ThrowIfKilledLocked() {
    if (current && current->killed) throw ProcessKilled{};
}

Process* Find(System& sys, PROCESS pid) {
    auto it = sys.processes.find(pid);
    return it == sys.processes.end() ? nullptr : it->second.get();
}

// A block id yields its processes, ended ones included; a process id yields that one; an unknown
// id yields an empty list. The pointers stay owned by the table.
std::vector<Process*> TargetsLocked(System& sys, PROCESS pidOrBlock) {
    std::vector<Process*> targets;
    if (sys.blocks.count(pidOrBlock)) {
        for (auto& entry : sys.processes)
            if (entry.second->block == pidOrBlock) targets.push_back(entry.second.get());
    } else if (Process* process = Find(sys, pidOrBlock)) {
        targets.push_back(process);
    }
    return targets;
}

// Caller holds the lock. Marks the process ended, frees what it holds and
// lets waiters know.
void EndLocked(System& sys, Process& process, const std::string& reason) {
    // The first reason stands: detaching after a kill from another thread, for instance, changes
    // nothing.
    if (process.ended) return;
    process.ended = true;
    process.endReason = reason;
    // Queued buffers already belong to this process, so the queue must go first; after the sweep
    // below, its pointers would be freed memory and count as errors.
    FreeQueueLocked(sys, process);
    for (auto it = sys.buffers.begin(); it != sys.buffers.end();) {
        if (it->second.owner == process.id) {
            std::free(it->first);
            it = sys.buffers.erase(it);
        } else {
            ++it;
        }
    }
    sys.ended.notify_all();
}

void RunProcess(Process* self, const Ose::Body& body) {
    current = self;
    std::string reason = "returned";
    try {
        body();
    } catch (const ProcessKilled&) {
        reason = "killed";
    } catch (const std::exception& e) {
        reason = std::string("exception: ") + e.what();
    } catch (...) {
        reason = "exception";
    }
    // Cleared before leaving, because `body` is destroyed after the try block: a destructor that
    // calls alloc or send then meets no kill check, whose exception nothing would catch.
    current = nullptr;
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    // The flag outranks the local reason, since a killed body may return, or swallow the
    // exception, before it unwinds here.
    EndLocked(sys, *self, self->killed ? "killed" : reason);
}

// Takes the first queued signal the selection admits; waits until `until`
// (or for ever when it is null). Null on timeout.
void* ReceiveUntil(const SIGSELECT* selection, const std::chrono::steady_clock::time_point* until) {
    System& sys = Sys();
    std::unique_lock<std::mutex> guard(sys.lock);
    Process* self = current;
    if (!self) throw std::logic_error("receive called by a thread that is not a process");
    // Signals not admitted keep their place. With 7, 3, 5 queued and the selection {2, 3, 5}, this
    // returns 3 and leaves 7, 5. The owner needs no change, as send has already set it.
    auto take = [&]() -> void* {
        auto admitted = std::find_if(self->queue.begin(), self->queue.end(), [&](void* buffer) {
            return Admits(selection, SignalNumberOf(buffer));
        });
        if (admitted == self->queue.end()) return nullptr;
        void* buffer = *admitted;
        self->queue.erase(admitted);
        return buffer;
    };
    for (;;) {
        // Checked on every turn, before the queue, so a kill that wakes the wait ends the process.
        // Looping also absorbs spurious wakeups and signals the selection refuses.
        ThrowIfKilledLocked();
        if (void* buffer = take()) return buffer;
        if (!until) {
            self->wake.wait(guard);
        } else if (self->wake.wait_until(guard, *until) == std::cv_status::timeout) {
            // A signal or a kill may have come in just as the time ran out, so both are looked at
            // once more before giving up.
            ThrowIfKilledLocked();
            return take();
        }
    }
}

}  // namespace

PROCESS Ose::CreateBlock(const std::string& name) {
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    PROCESS id = sys.nextId++;
    sys.blocks[id] = name;
    return id;
}

PROCESS Ose::CreateProcess(const std::string& name, Body body, u32 priority, u32 stackSize,
                           PROCESS block) {
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    auto process = std::make_unique<Process>();
    process->id = sys.nextId++;
    process->name = name;
    process->priority = priority;
    process->stackSize = stackSize;
    process->block = block;
    Process* raw = process.get();
    sys.processes[raw->id] = std::move(process);
    // Started under the lock: the new thread may run at once, but its first call that needs the
    // lock waits until `raw->thread` is assigned.
    raw->thread = std::thread(RunProcess, raw, std::move(body));
    return raw->id;
}

PROCESS Ose::AttachCurrentThread(const std::string& name) {
    // A thread whose earlier process has ended falls through and gets a new one.
    if (current && !current->ended) return current->id;
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    // The block takes its id first: from a counter at 0x10001, the block is 0x10001 and the
    // process 0x10002.
    PROCESS block = sys.nextId++;
    sys.blocks[block] = name;
    auto process = std::make_unique<Process>();
    process->id = sys.nextId++;
    process->name = name;
    process->block = block;
    process->attached = true;
    current = process.get();
    sys.processes[current->id] = std::move(process);
    return current->id;
}

void Ose::DetachCurrentThread() {
    if (!current || !current->attached) return;
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    EndLocked(sys, *current, "detached");
    current = nullptr;
}

union SIGNAL* Ose::ReceiveFor(const SIGSELECT* selection, std::chrono::milliseconds limit) {
    // The deadline is fixed once, so refused signals that wake the wait do not extend it. With a
    // limit of zero, a signal already queued is still returned.
    auto until = std::chrono::steady_clock::now() + limit;
    return static_cast<union SIGNAL*>(ReceiveUntil(selection, &until));
}

bool Ose::WaitEnded(PROCESS pidOrBlock, std::chrono::milliseconds limit) {
    System& sys = Sys();
    std::vector<std::thread> threads;
    {
        std::unique_lock<std::mutex> guard(sys.lock);
        // Targets are looked up afresh at each wakeup, so a process added to the block meanwhile
        // is waited for too. An unknown id has no targets and counts as ended.
        auto allEnded = [&] {
            for (Process* process : TargetsLocked(sys, pidOrBlock))
                if (!process->ended) return false;
            return true;
        };
        if (!sys.ended.wait_for(guard, limit, allEnded)) return false;
        // Moving the thread out under the lock leaves the entry unjoinable, so two waiters cannot
        // join the same thread.
        for (Process* process : TargetsLocked(sys, pidOrBlock))
            if (process->thread.joinable()) threads.push_back(std::move(process->thread));
    }
    // Joined without the lock, because a finishing thread may still need it while it destroys its
    // body.
    for (auto& thread : threads) thread.join();
    return true;
}

Ose::ProcessInfo Ose::Info(PROCESS pid) {
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    ProcessInfo info;
    if (Process* process = Find(sys, pid)) {
        info.exists = true;
        info.name = process->name;
        info.priority = process->priority;
        info.stackSize = process->stackSize;
        info.block = process->block;
        info.attached = process->attached;
        info.ended = process->ended;
        info.endReason = process->endReason;
    }
    return info;
}

bool Ose::Alive(PROCESS pid) {
    ProcessInfo info = Info(pid);
    // A process that is killed but has not yet unwound still counts as alive.
    return info.exists && !info.ended;
}

size_t Ose::QueueLength(PROCESS pid) {
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    Process* process = Find(sys, pid);
    return process ? process->queue.size() : 0;
}

size_t Ose::LiveBuffers() {
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    return sys.buffers.size();
}

size_t Ose::BufferErrors() {
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    return sys.bufferErrors;
}

OSBUFSIZE Ose::BufferSize(union SIGNAL* sig) {
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    auto it = sys.buffers.find(sig);
    return it == sys.buffers.end() ? 0 : it->second.size;
}

void Ose::SetDelayHook(DelayHook hook) {
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    sys.delayHook = std::move(hook);
}

u64 Ose::InternalClockMs() {
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    return sys.internalClockMs;
}

void Ose::Reset() {
    System& sys = Sys();
    std::vector<PROCESS> running;
    {
        std::lock_guard<std::mutex> guard(sys.lock);
        for (auto& entry : sys.processes) {
            Process& process = *entry.second;
            if (process.ended) continue;
            if (process.attached) {
                EndLocked(sys, process, "killed");
                continue;
            }
            process.killed = true;
            FreeQueueLocked(sys, process);
            process.wake.notify_all();
            running.push_back(process.id);
        }
    }
    // The lock is released here, since a dying process needs it to end. The limit applies to each
    // process in turn, so the waits of several that hang add up.
    for (PROCESS pid : running) WaitEnded(pid, std::chrono::seconds(10));

    std::lock_guard<std::mutex> guard(sys.lock);
    // Destroying a joinable std::thread terminates the program, so those left are detached and
    // their entries moved out before the table is cleared.
    for (auto& entry : sys.processes) {
        if (entry.second->thread.joinable()) {
            // A thread that never came back into the operating system.
            entry.second->thread.detach();
            sys.stuck.push_back(std::move(entry.second));
        }
    }
    sys.processes.clear();
    sys.blocks.clear();
    // This also covers buffers with owner 0, allocated by threads that are no process, which
    // EndLocked does not reach.
    for (auto& entry : sys.buffers) std::free(entry.first);
    sys.buffers.clear();
    sys.bufferErrors = 0;
    sys.delayHook = nullptr;
    sys.internalClockMs = 0;
    current = nullptr;
}

}  // namespace sim

using sim::Sys;
using sim::System;

extern "C" {

union SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo) {
    System& sys = Sys();
    // Even a request for 0 bytes gets room for the signal number, which is written below and read
    // by SignalNumberOf. BufferSize reports this raised size.
    OSBUFSIZE bytes = std::max<OSBUFSIZE>(size, sizeof(SIGSELECT));
    std::lock_guard<std::mutex> guard(sys.lock);
    sim::ThrowIfKilledLocked();
    void* buffer = std::calloc(1, bytes);
    if (!buffer) throw std::bad_alloc();
    std::memcpy(buffer, &signo, sizeof signo);
    sys.buffers[buffer] = sim::Buffer{bytes, 0, sim::current ? sim::current->id : 0};
    return static_cast<union SIGNAL*>(buffer);
}

void send(union SIGNAL** sig, PROCESS to) {
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    sim::ThrowIfKilledLocked();
    if (!sig || !*sig) {
        ++sys.bufferErrors;
        return;
    }
    void* buffer = *sig;
    *sig = nullptr;
    auto tracked = sys.buffers.find(buffer);
    if (tracked == sys.buffers.end()) {
        ++sys.bufferErrors;
        return;
    }
    tracked->second.sender = sim::current ? sim::current->id : 0;
    // Find knows processes only, so a signal sent to a block id is dropped like one to an unknown
    // id. The caller's pointer is null by then in either case.
    sim::Process* target = sim::Find(sys, to);
    if (!target || target->ended || target->killed) {
        // Nobody to receive it: the system drops the buffer.
        sim::FreeLocked(sys, buffer);
        return;
    }
    tracked->second.owner = target->id;
    target->queue.push_back(buffer);
    target->wake.notify_all();
}

union SIGNAL* receive(const SIGSELECT* selection) {
    return static_cast<union SIGNAL*>(sim::ReceiveUntil(selection, nullptr));
}

PROCESS sender(union SIGNAL** sig) {
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    if (!sig || !*sig) return 0;
    auto tracked = sys.buffers.find(*sig);
    return tracked == sys.buffers.end() ? 0 : tracked->second.sender;
}

// Makes no kill check, unlike alloc and send, so a destructor can call it while ProcessKilled is
// unwinding.
void free_buf(union SIGNAL** sig) {
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    if (!sig || !*sig) {
        ++sys.bufferErrors;
        return;
    }
    sim::FreeLocked(sys, *sig);
    *sig = nullptr;
}

void delay(OSTIME milliseconds) {
    System& sys = Sys();
    sim::Ose::DelayHook hook;
    {
        std::lock_guard<std::mutex> guard(sys.lock);
        sim::ThrowIfKilledLocked();
        // Copied so it can be called after the lock is released: a hook that itself calls alloc or
        // send would otherwise deadlock.
        hook = sys.delayHook;
        if (!hook && !sim::SimProgrammer::Current()) {
            sys.internalClockMs += milliseconds;
            return;
        }
    }
    if (hook) {
        hook(milliseconds);
    } else if (sim::SimProgrammer* programmer = sim::SimProgrammer::Current()) {
        // Widened before multiplying, so the product is formed in 64 bits; a delay of 5 advances
        // the clock by 5000 microseconds.
        programmer->Clock().AdvanceUs(u64(milliseconds) * 1000);
    }
}

PROCESS current_process(void) { return sim::current ? sim::current->id : 0; }

void kill_proc(PROCESS pid) {
    System& sys = Sys();
    bool self = false;
    {
        std::lock_guard<std::mutex> guard(sys.lock);
        for (sim::Process* process : sim::TargetsLocked(sys, pid)) {
            if (process->ended) continue;
            process->killed = true;
            sim::FreeQueueLocked(sys, *process);
            // An attached thread has no RunProcess below it, so its process is ended here; a
            // created one is only flagged and woken.
            if (process->attached && process != sim::current) sim::EndLocked(sys, *process, "killed");
            process->wake.notify_all();
            if (process == sim::current) self = true;
        }
    }
    // The caller's own exception waits until the whole block is marked; thrown inside the loop, it
    // would spare the processes after it.
    if (self) {
        if (sim::current->attached) {
            std::lock_guard<std::mutex> guard(sys.lock);
            sim::EndLocked(sys, *sim::current, "killed");
        }
        throw sim::ProcessKilled{};
    }
}

PROCESS get_bid(PROCESS pid) {
    System& sys = Sys();
    std::lock_guard<std::mutex> guard(sys.lock);
    if (sys.blocks.count(pid)) return pid;
    sim::Process* process = sim::Find(sys, pid);
    return process ? process->block : 0;
}

}  // extern "C"
