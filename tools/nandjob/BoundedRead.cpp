/*
 * Both public readers go through ReadBounded, which opens the path, refuses what the file status
 * already rules out, and then reads through ReadUpTo. The size from fstat serves only for an early
 * refusal and a first buffer size; the count of bytes really read decides the outcome.
 * ReadWholeFile folds TooLarge and Unusable into false, so its callers can tell them apart only by
 * the error text.
 */
#include "BoundedRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "MessageText.h"

namespace nandjob {
namespace {

// Chunks for a file whose size is not known beforehand (a pipe, a device).
constexpr u64 kFirstChunk = 1 << 20;

// Closes the descriptor on each return path of ReadBounded. Copying is deleted because a second
// owner would close the same number again.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Reads until end of file or until `cap` bytes are in `bytes`, growing it
// from `sizeHint` on. False on a read error (errno set).
template <class Buffer>
bool ReadUpTo(int fd, u64 cap, u64 sizeHint, Buffer& bytes) {
    u64 filled = 0;
    bytes.resize(size_t(std::min(cap, std::max<u64>(sizeHint, 1))));
    for (;;) {
        if (filled == bytes.size()) {
            if (filled >= cap) break;
            // A file of 10 bytes starts with a buffer of 11 and never gets here. One that outgrows
            // its hint goes to 1 MiB, then 2 MiB and so on, each step cut to the cap.
            bytes.resize(size_t(std::min(cap, std::max(kFirstChunk, filled * 2))));
        }
        ssize_t got = ::read(fd, &bytes[size_t(filled)], size_t(bytes.size() - filled));
        // A signal that interrupts the read is no error; the same range is read again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        filled += u64(got);
    }
    // Drops the tail that was allocated but not filled, so size() is the number of bytes read.
    bytes.resize(size_t(filled));
    return true;
}

template <class Buffer>
BoundedRead ReadBounded(const std::string& path, u64 limit, Buffer& bytes, const std::string& what,
                        std::string& error) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0) {
        error = "cannot read " + what + " " + ShownPath(path) + ": " + std::strerror(errno);
        return BoundedRead::Unusable;
    }
    if (S_ISDIR(status.st_mode)) {
        error = what + " " + ShownPath(path) + " is a folder, not a file";
        return BoundedRead::Unusable;
    }
    const bool sized = S_ISREG(status.st_mode);
    if (sized && u64(status.st_size) > limit) {
        error = what + " " + ShownPath(path) + " is " + std::to_string(status.st_size) + " bytes, more than the " +
                std::to_string(limit) + " it may hold";
        return BoundedRead::TooLarge;
    }
    // One byte more than the limit tells a file that is too long.
    const u64 hint = sized ? u64(status.st_size) + 1 : kFirstChunk;
    // With a limit of 100 the cap is 101: 100 bytes pass, and a 101st is refused below, even if
    // the file grew after fstat.
    if (!ReadUpTo(file.Get(), limit + 1, hint, bytes)) {
        error = "cannot read " + what + " " + ShownPath(path) + ": " + std::strerror(errno);
        return BoundedRead::Unusable;
    }
    if (bytes.size() > limit) {
        // clear() alone would keep the capacity.
        bytes.clear();
        bytes.shrink_to_fit();
        error = what + " " + ShownPath(path) + " holds more than the " + std::to_string(limit) + " bytes it may hold";
        return BoundedRead::TooLarge;
    }
    return BoundedRead::Ok;
}

}  // namespace

BoundedRead ReadFileAtMost(const std::string& path, u64 limit, std::vector<u8>& bytes, const std::string& what,
                           std::string& error) {
    return ReadBounded(path, limit, bytes, what, error);
}

bool ReadWholeFile(const std::string& path, u64 limit, std::string& text, const std::string& what,
                   std::string& error) {
    return ReadBounded(path, limit, text, what, error) == BoundedRead::Ok;
}

}  // namespace nandjob
