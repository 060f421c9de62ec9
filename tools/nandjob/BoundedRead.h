// Reading an input file of bounded size: at most one byte more than the
// caller can use is read, so a device node or a huge sparse file is refused
// without taking memory for it. A folder or a file that cannot be read is
// refused with a message that names the path.
#pragma once

#include <string>
#include <vector>

#include "Types.h"

namespace nandjob {

enum class BoundedRead { Ok, TooLarge, Unusable };

// Reads `path` into `bytes` when it holds at most `limit` bytes. `what` names
// the file in messages ("image", "settings file", ...).
BoundedRead ReadFileAtMost(const std::string& path, u64 limit, std::vector<u8>& bytes, const std::string& what,
                           std::string& error);

// The same for a text file; a file larger than `limit` is an error too.
bool ReadWholeFile(const std::string& path, u64 limit, std::string& text, const std::string& what,
                   std::string& error);

}  // namespace nandjob
