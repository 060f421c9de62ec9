/*
 * Formats printf-style text into fixed stack buffers, cutting off what does not fit, and passes it
 * to the error exit or the event log.
 */
#include "StdNandSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"

void StdNandErrorf(u32 code, u16 line, const char* format, ...) {
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    ExcErrorMsg(code, line, kStdNandFile, message);
}

void StdNandLogf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LM_Phapi::Post2EvtLog(text);
}

void StdNandAppendSocketList(char* text, unsigned size, u16 sockets) {
    // Counting down from bit 3 lists the operators' numbers in ascending order: sockets 0x9
    // appends "1, 4, ". The text must already be terminated.
    for (int bit = 3; bit >= 0; --bit) {
        if (sockets & (1u << bit)) {
            std::size_t used = std::strlen(text);
            std::snprintf(text + used, size - used, "%d, ", 4 - bit);
        }
    }
}
