// One buffer lent by the host's MemAlloc, owned by a scheme: it allocates,
// answers a null with the scheme's own error and returns the memory to the
// host in its destructor, so that no scheme writes that code again.
#pragma once

#include "BadBlockMgr.h"

// The untyped part, shared by every HostBuffer<T>.
class HostBlock {
public:
    HostBlock() = default;
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;
    ~HostBlock() { Release(); }

    // Keeps a block of `bytes` bytes already held; otherwise returns the old
    // one and asks the host for a new one. A null answer raises `code` with
    // `message` at `where` (the call does not return).
    void Allocate(FlashProgAPI& api, u32 bytes, SourcePlace where, const char* message, u32 code);
    // Returns the block to the host; holding nothing is fine.
    void Release();

    void* Data() const { return m_data; }
    u32 Bytes() const { return m_bytes; }

private:
    FlashProgAPI* m_api = nullptr;
    void* m_data = nullptr;
    u32 m_bytes = 0;
};

// `count` elements of T from the host. Reads like the pointer it replaces.
template <class T>
class HostBuffer {
public:
    void Allocate(FlashProgAPI& api, u32 count, SourcePlace where, const char* message, u32 code = ERR_SETTINGS) {
        m_block.Allocate(api, count * u32(sizeof(T)), where, message, code);
    }
    void Release() { m_block.Release(); }

    T* get() const { return static_cast<T*>(m_block.Data()); }
    operator T*() const { return get(); }
    u32 size() const { return m_block.Bytes() / u32(sizeof(T)); }

private:
    HostBlock m_block;
};
