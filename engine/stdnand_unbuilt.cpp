// Engine operations that this build does not carry out yet: each raises the
// unsupported-operation error (33) through the host. Each moves to its own
// area file once it is built.
#include "StdNandSupport.h"
#include "stdnand.h"

// Re-reading and re-writing the marks of every bad block on demand.
void StdNand::SetBadBlockMarks() { RaiseUnsupported(__LINE__, kStdNandFile); }
