// The operating-system services the module calls: signals, processes, delay
// and the debug print. On the board they come from the real-time kernel; on
// the PC the simulator supplies them.
#pragma once

#include "Types.h"

typedef u32 SIGSELECT;
typedef u32 OSBUFSIZE;
typedef u32 OSTIME;
typedef u32 PROCESS;

// A signal buffer; its first word is the signal number. The module defines
// the union's members (see lm_alg).
union SIGNAL;

extern "C" {
// A new signal buffer of `size` bytes with signal number `signo`.
union SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo);
// Sends the buffer to `to`; *sig becomes null.
void send(union SIGNAL** sig, PROCESS to);
// Waits for a signal admitted by `selection`: selection[0] is the number of
// signal numbers that follow, 0 admits every signal. Signals not admitted
// stay queued in their order.
union SIGNAL* receive(const SIGSELECT* selection);
// The process that sent the buffer.
PROCESS sender(union SIGNAL** sig);
void free_buf(union SIGNAL** sig);
// Waits `milliseconds`.
void delay(OSTIME milliseconds);
// The calling process.
PROCESS current_process(void);
// Ends a process; a block id ends every process of that block.
void kill_proc(PROCESS pid);
// The block the process belongs to.
PROCESS get_bid(PROCESS pid);
// Developer trace output.
int dbgprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
}
