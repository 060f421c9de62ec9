// Entry of the load module: the module's two processes and the signals by
// which the host hands over its programming interface, receives the
// algorithm object and later has it destroyed.
#pragma once

#include "ose.h"

class ProgAPI;
class VTAlgorithm;

// Signal numbers of the host protocol.
constexpr SIGSELECT PROG_API_SIG = 3;      // host interface in, algorithm object out
constexpr SIGSELECT ALGO_DESTROY_SIG = 4;  // destroy the algorithm object; answered in kind
constexpr SIGSELECT LM_KILL_SIG = 252;     // to the main process: end the module

// Signal 3 from the host: word 1 is the host's interface object.
struct ProgApiSignal {
    SIGSELECT sigNo;
    ProgAPI* progApi;
};

// Signal 3 to the host: word 1 is the algorithm object.
struct AlgorithmSignal {
    SIGSELECT sigNo;
    VTAlgorithm* algorithm;
};

// Signal 4 either way: the signal number only.
struct DestroySignal {
    SIGSELECT sigNo;
};

union SIGNAL {
    SIGSELECT sigNo;
    ProgApiSignal progApi;
    AlgorithmSignal algorithm;
    DestroySignal destroy;
};

// The board lays these out as 32-bit words; a PC keeps its pointer width.
static_assert(sizeof(void*) != 4 || sizeof(ProgApiSignal) == 8, "signal 3 in is two words");
static_assert(sizeof(void*) != 4 || sizeof(AlgorithmSignal) == 8, "signal 3 out is two words");
static_assert(sizeof(DestroySignal) == 4, "signal 4 out is one word");

// Body of the work process "lm_alg_main": runs LmAlgInit, which never returns.
void lm_alg_main(void);

// The host signal protocol: builds the algorithm object, exchanges it for the
// host interface (signal 3), then serves signal 4 for ever.
[[noreturn]] void LmAlgInit(void);

// Body of the module's main process once start-up is done: signal 252 ends
// the module's whole process block, every other signal is freed unread.
[[noreturn]] void LmMainProcess(void);
