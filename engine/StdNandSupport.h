// Small helpers the engine's implementation files share: the error exit with
// the engine's source name, formatted errors and event-log lines.
#pragma once

#include "LM_Phapi.h"
#include "Types.h"

// File argument of every error the engine raises.
constexpr const char* kStdNandFile = "..\\stdnand";

// Raises `code` with a message formatted like printf; does not return.
[[noreturn]] void StdNandErrorf(u32 code, u16 line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Formats one event-log text (it may hold several lines) and posts it.
void StdNandLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends "1, ", "2, ", "3, ", "4, " to `text` for the socket bits 0x8, 0x4,
// 0x2 and 0x1 (operators number socket index i as 4 - i).
void StdNandAppendSocketList(char* text, unsigned size, u16 sockets);
