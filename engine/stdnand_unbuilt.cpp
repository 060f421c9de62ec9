// Engine operations that this build does not carry out yet: each raises the
// unsupported-operation error (33) through the host and answers its nominal
// failure result. Each moves to its own area file once it is built.
#include "StdNandSupport.h"
#include "stdnand.h"

#define STDNAND_UNBUILT() RaiseUnsupported(__LINE__, kStdNandFile)

// Re-reading and re-writing the marks of every bad block on demand
void StdNand::SetBadBlockMarks() { STDNAND_UNBUILT(); }
