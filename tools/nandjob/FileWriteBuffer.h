// An output stream buffer over a file descriptor that keeps the cause of its
// first failed write: errno is read where the write fails, not after later
// calls have had the chance to change it.
#pragma once

#include <streambuf>
#include <vector>

namespace nandjob {

class FileWriteBuffer : public std::streambuf {
public:
    explicit FileWriteBuffer(int fd);
    FileWriteBuffer(const FileWriteBuffer&) = delete;
    FileWriteBuffer& operator=(const FileWriteBuffer&) = delete;

    // Writes what is buffered; false once any write has failed.
    bool Flush();
    // errno of the first failed write; 0 while every write succeeded.
    int Failure() const { return m_failure; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    int m_fd;
    int m_failure = 0;
    std::vector<char> m_buffer;
};

}  // namespace nandjob
