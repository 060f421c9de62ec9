/*
 * Output collects in a 64 KiB buffer that Flush writes out, called directly, by sync, or by
 * overflow when the buffer is full. The destructor does not flush or close the descriptor, so the
 * owner must call Flush first.
 */
#include "FileWriteBuffer.h"

#include <unistd.h>

#include <cerrno>

namespace nandjob {

namespace {
constexpr size_t kBufferBytes = 1 << 16;
}

FileWriteBuffer::FileWriteBuffer(int fd) : m_fd(fd), m_buffer(kBufferBytes) {
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

bool FileWriteBuffer::Flush() {
    const char* at = pbase();
    // After a failure the rest is dropped: the file cannot be whole any more.
    while (m_failure == 0 && at < pptr()) {
        const ssize_t written = ::write(m_fd, at, size_t(pptr() - at));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that returns 0 sets no errno, so EIO marks the failure.
            m_failure = written < 0 ? errno : EIO;
            break;
        }
        at += written;
    }
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return m_failure == 0;
}

FileWriteBuffer::int_type FileWriteBuffer::overflow(int_type c) {
    if (!Flush()) return traits_type::eof();
    // With eof there is no character to store, and returning eof would signal failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int FileWriteBuffer::sync() { return Flush() ? 0 : -1; }

}  // namespace nandjob
