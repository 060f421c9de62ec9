#include "lm_alg.h"

#include "HYN_H27U1G8F2BTR_K219_TSOP48.h"
#include "ProgAPI.h"
#include "VTAlgorithm.h"

namespace {

const SIGSELECT kAnySignal[] = {0};
const SIGSELECT kProgApiOnly[] = {1, PROG_API_SIG};

// Waits for the host's interface (signals of other numbers stay queued for the
// serving loop), hands it to the algorithm object and answers with the object.
void ExchangeHostInterface(VTAlgorithm* algorithm) {
    union SIGNAL* request = receive(kProgApiOnly);
    dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
    algorithm->ProgApiPtrSet(request->progApi.progApi);

    union SIGNAL* answer = alloc(sizeof(AlgorithmSignal), PROG_API_SIG);
    answer->algorithm.algorithm = algorithm;
    send(&answer, sender(&request));
    dbgprintf("LmAlgInit():  Sent ptr to VTAlgorithm.\n");
    free_buf(&request);
}

// Every signal 4 is answered, whether or not an object is left to destroy.
[[noreturn]] void ServeSignals(VTAlgorithm* algorithm) {
    for (;;) {
        union SIGNAL* request = receive(kAnySignal);
        if (request->sigNo == ALGO_DESTROY_SIG) {
            if (algorithm) {
                VTAlgorithm::AlgorithmDestruct(algorithm);
                algorithm = nullptr;
            }
            union SIGNAL* answer = alloc(sizeof(DestroySignal), ALGO_DESTROY_SIG);
            send(&answer, sender(&request));
        } else {
            dbgprintf("LmAlgInit(): Received unknown signal\n");
        }
        free_buf(&request);
    }
}

}  // namespace

void LmAlgInit(void) {
    VTAlgorithm* algorithm = AlgoCreate();
    if (algorithm) {
        ExchangeHostInterface(algorithm);
    } else {
        dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
    }
    ServeSignals(algorithm);
}

void lm_alg_main(void) {
    LmAlgInit();
}

void LmMainProcess(void) {
    for (;;) {
        union SIGNAL* signal = receive(kAnySignal);
        bool endModule = signal->sigNo == LM_KILL_SIG;
        free_buf(&signal);
        if (endModule) kill_proc(get_bid(current_process()));
    }
}
