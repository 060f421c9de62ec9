/*
 * Plays the host for one job: the setters load the job, the interface calls answer from it, and
 * counters and logs record what the module did. Hardware-facing calls that keep a value store it
 * before telling the listeners, in order of registration, so a listener that reads the stub back
 * sees the new state. Socket state is three bit masks joined by ActiveMask; a method that changes
 * one takes the active mask first and hands it to NotifySocketChanges afterwards. Simulated time
 * moves only in the two delay calls, and only when a clock was given.
 */
#include "HostStub.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AddressMap.h"

namespace sim {

namespace {

std::string Describe(u32 code, u16 line, const char* file, const char* message) {
    // The numbers need at most 10 and 5 digits, so this prefix stays within 43 characters; file
    // and message can be of any length and are therefore appended to the string instead.
    char text[64];
    std::snprintf(text, sizeof text, "host exception %u at line %u of ", unsigned(code), unsigned(line));
    std::string description = text;
    description += file ? file : "(no file)";
    if (message) {
        description += ": ";
        description += message;
    }
    return description;
}

// Pads to two upper-case digits, so 12 gives "0x0C", the form in which pins appear in the hardware
// log.
std::string Hex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", unsigned(value));
    return text;
}

constexpr u32 kDefaultWorkSpace = 256 * 1024;
// Host buffers arrive filled with this, so code that relies on zeroed host
// memory shows up.
constexpr u8 kFreshMemoryFill = 0xCD;
constexpr int kFpgaRegisterCount = 256;

}  // namespace

// Both texts are copied, so the exception stays valid after the caller's pointers are gone. A null
// message is stored as empty, and hasMessage keeps it apart from a message that really was empty.
HostException::HostException(u32 code_, u16 line_, const char* file_, const char* message_)
    : std::runtime_error(Describe(code_, line_, file_, message_)),
      code(code_),
      line(line_),
      file(file_ ? file_ : ""),
      message(message_ ? message_ : ""),
      hasMessage(message_ != nullptr) {}

HostStub::HostStub(VirtualClock* clock) : m_clock(clock) { SetWorkSpaceSize(kDefaultWorkSpace); }

HostStub::~HostStub() {
    // Releases what the module never gave back; MemFree takes returned buffers out of the set, so
    // none is freed twice here.
    for (void* buffer : m_allocations) std::free(buffer);
}

// ---- power, pins and delays ----

void HostStub::NoteHardware(const std::string& call) { m_hardwareCalls.push_back(call); }

// The level is recorded even when apply is 0; listeners receive the flag and decide themselves
// when the level takes effect. The index is not checked, so callers must pass 1 to 3, as the three
// wrappers do.
void HostStub::SetSupply(int supply, u16 level, int apply) {
    m_supply[supply - 1] = level;
    NoteHardware("Supply" + std::to_string(supply) + "Set(" + std::to_string(level) + "," + std::to_string(apply) + ")");
    for (HostListener* listener : m_listeners) listener->OnSupply(supply, level, apply);
}

void HostStub::Supply1Set(u16 level, int apply) { SetSupply(1, level, apply); }
void HostStub::Supply2Set(u16 level, int apply) { SetSupply(2, level, apply); }
void HostStub::Supply3Set(u16 level, int apply) { SetSupply(3, level, apply); }

void HostStub::PinLevelSet(PIN_NAME_E pin, int level, int, int) {
    m_pinLevels[int(pin)] = level;
    NoteHardware("PinLevelSet(" + Hex(pin) + "," + std::to_string(level) + ")");
    for (HostListener* listener : m_listeners) listener->OnPinLevel(pin, level);
}

int HostStub::SysEvtChk() {
    ++m_sysEvtChkCalls;
    // The count runs from construction and is not restarted by SetStopAfter. With m_stopAfter 3,
    // calls 1 and 2 answer 0 and call 3 and later ones answer 1.
    return m_stopAfter != 0 && m_sysEvtChkCalls >= m_stopAfter ? 1 : 0;
}

void HostStub::PinConfigure(PIN_NAME_E pin, int type, int enable) {
    NoteHardware("PinConfigure(" + Hex(pin) + "," + std::to_string(type) + "," + std::to_string(enable) + ")");
    for (HostListener* listener : m_listeners) listener->OnPinConfigure(pin, type, enable);
}

void HostStub::LongDelay(u32 microseconds) {
    if (m_clock) m_clock->AdvanceUs(microseconds);
}

void HostStub::ShortDelay(u32 microseconds) {
    if (m_clock) m_clock->AdvanceUs(microseconds);
}

// ---- ports and job data ----

u32 HostStub::AuxPortGet() { return addr::kAuxPort; }
u32 HostStub::GangDataPortGet() { return addr::kGangDataPort; }
u32 HostStub::CompareDataPortGet() { return addr::kCompareDataPort; }
u32 HostStub::CompareMaskPortGet() { return addr::kCompareMaskPort; }

// The pointer leads into the stored string, so it holds only until that job string is set again.
// An index never set answers null.
const char* HostStub::JobStringGet(int index) {
    auto it = m_jobStrings.find(index);
    return it == m_jobStrings.end() ? nullptr : it->second.c_str();
}

int HostStub::OptionGet(int index) {
    auto it = m_options.find(index);
    return it == m_options.end() ? 0 : it->second;
}

u32 HostStub::SingleSktBaseGet() { return addr::kSingleSktBase; }

void HostStub::NandCtrlPinsSet(int count, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
    NoteHardware("NandCtrlPinsSet(" + std::to_string(count) + "," + Hex(we) + "," + Hex(oe) + "," + Hex(ale) + "," +
                 Hex(cle) + ")");
    for (HostListener* listener : m_listeners) listener->OnNandCtrlPins(count, we, oe, ale, cle);
}

// ---- sockets ----

u8 HostStub::ActiveMask() const { return u8(m_presentMask & ~m_failedMask & ~m_takenOutMask & 0x0F); }

// Compares the mask taken before a change with the present one, so it must run after the masks are
// updated. From 0x0F to 0x0B the difference is 0x04, and listeners hear only that socket index 2
// became inactive; failing a socket that has already failed tells them nothing.
void HostStub::NotifySocketChanges(u8 activeBefore) {
    u8 activeNow = ActiveMask();
    for (int socket = 0; socket < MAX_SOCKETS; ++socket) {
        u8 bit = u8(1u << socket);
        if ((activeBefore ^ activeNow) & bit)
            for (HostListener* listener : m_listeners) listener->OnSocketState(socket, (activeNow & bit) != 0);
    }
}

bool HostStub::SocketFail(AlgorithmTypes::DEV_OP_E op, u8 socketMask, u32 address, u32 detail) {
    // The report keeps the mask as the module passed it; only the low four bits reach the failed
    // mask below.
    m_socketFails.push_back(SocketFailReport{op, socketMask, address, detail});
    u8 before = ActiveMask();
    m_failedMask = u8((m_failedMask | socketMask) & 0x0F);
    NotifySocketChanges(before);
    // A socket taken out for a while is still part of the job.
    return (m_presentMask & ~m_failedMask & 0x0F) != 0;
}

// Every call is recorded, including those with a socket number out of range, which then change
// nothing.
void HostStub::SocketStateSet(int state, int socket) {
    m_socketStateCalls.emplace_back(state, socket);
    NoteHardware("SocketStateSet(" + std::to_string(state) + "," + std::to_string(socket) + ")");
    if (socket < 1 || socket > MAX_SOCKETS) return;
    // Host sockets count down while mask bits count up: with four sockets, socket 4 is bit 0 and
    // socket 1 is bit 3.
    u8 bit = u8(1u << (MAX_SOCKETS - socket));
    u8 before = ActiveMask();
    // State 4 takes the socket out and state 1 puts it back; other states are only logged. Putting
    // a socket back does not clear a failure, so a failed socket stays inactive.
    if (state == 4) m_takenOutMask = u8(m_takenOutMask | bit);
    if (state == 1) m_takenOutMask = u8(m_takenOutMask & ~bit);
    NotifySocketChanges(before);
}

int HostStub::SocketActiveGet(int socket) {
    if (socket < 1 || socket > MAX_SOCKETS) return 0;
    return (ActiveMask() >> (MAX_SOCKETS - socket)) & 1;
}

void HostStub::SetSocketPresent(int socketIndex, bool present) {
    if (socketIndex < 0 || socketIndex >= MAX_SOCKETS) return;
    u8 before = ActiveMask();
    u8 bit = u8(1u << socketIndex);
    m_presentMask = present ? u8(m_presentMask | bit) : u8(m_presentMask & ~bit);
    NotifySocketChanges(before);
}

// The present mask is left alone, so a socket outside the job stays inactive after the reset.
void HostStub::ResetSockets() {
    u8 before = ActiveMask();
    m_failedMask = 0;
    m_takenOutMask = 0;
    NotifySocketChanges(before);
}

// ---- block selection flags ----

bool HostStub::GetBlockFlag(int kind, u32 block) {
    if (kind != 0 && kind != 1) return false;
    const std::vector<u8>& flags = m_flags[kind];
    // Blocks past the end of the table and entries still marked 2 follow the default for their
    // kind, so the table need only reach the highest block set.
    if (block >= flags.size() || flags[block] == 2) return m_flagDefault[kind];
    return flags[block] == 1;
}

void HostStub::SetBlockFlag(int kind, u32 block, int on) {
    ++m_setFlagCount;
    if (kind != 0 && kind != 1) return;
    std::vector<u8>& flags = m_flags[kind];
    // Setting block 5 in an empty table makes six entries; blocks 0 to 4 get 2 and keep following
    // the default.
    if (block >= flags.size()) flags.resize(size_t(block) + 1, 2);
    flags[block] = on ? 1 : 0;
}

void HostStub::CommitBlockFlags() { ++m_commitCount; }

void HostStub::SetAllBlockFlags(int kind, bool on) {
    if (kind != 0 && kind != 1) return;
    m_flagDefault[kind] = on;
    // Dropping the table makes the new default hold for blocks that were set one by one before.
    m_flags[kind].clear();
}

// The cast is needed because the interface declares GetBlockFlag without const; the call changes
// nothing in the stub.
std::vector<u32> HostStub::BlocksFlagOff(int kind, u32 blockCount) const {
    std::vector<u32> off;
    for (u32 block = 0; block < blockCount; ++block)
        if (!const_cast<HostStub*>(this)->GetBlockFlag(kind, block)) off.push_back(block);
    return off;
}

void HostStub::BusModeSet(int mode) {
    m_busMode = mode;
    NoteHardware("BusModeSet(" + std::to_string(mode) + ")");
    for (HostListener* listener : m_listeners) listener->OnBusMode(mode);
}

// ---- memory ----

void* HostStub::MemAlloc(u32 bytes) {
    ++m_allocCalls;
    // The match is on one exact call number, so a single request fails and later ones succeed
    // again. The refused call still counts in AllocationCount.
    if (m_allocFailAt != 0 && m_allocCalls == m_allocFailAt) return nullptr;
    // A request for 0 bytes still gets a real buffer, so null means failure only.
    void* buffer = std::malloc(bytes ? bytes : 1);
    if (!buffer) return nullptr;
    std::memset(buffer, kFreshMemoryFill, bytes);
    m_allocations.insert(buffer);
    return buffer;
}

void HostStub::MemFree(void* buffer) {
    if (!buffer) return;
    auto it = m_allocations.find(buffer);
    // A second free of the same buffer also lands here, as the first one removed it from the set,
    // unless the allocator has handed the address out again meanwhile.
    if (it == m_allocations.end()) {
        ++m_badFrees;  // not ours: leave it alone
        return;
    }
    m_allocations.erase(it);
    std::free(buffer);
}

// Turns "n calls from now" into an absolute number: after 7 calls, n = 1 makes call 8 fail.
void HostStub::SetMemAllocFailAt(u32 n) { m_allocFailAt = n == 0 ? 0 : m_allocCalls + n; }

// ---- settings and event log ----

bool HostStub::SpecialFeatureGet(const char* name, u32* value) {
    if (!name) return false;
    // Noted before the lookup, so SettingQueries also lists names that have no setting.
    m_settingQueries.emplace_back(name);
    auto it = m_settings.find(name);
    if (it == m_settings.end()) return false;
    if (value) *value = it->second;
    return true;
}

bool HostStub::SpecialFeatureStringGet(const char* name, char** text) {
    if (!name) return false;
    m_settingQueries.emplace_back(name);
    auto it = m_stringSettings.find(name);
    if (it == m_stringSettings.end()) return false;
    // Hands out the stored characters themselves, not a copy: the caller can write to them, and
    // the pointer ends when the setting is replaced or removed.
    if (text) *text = it->second.data();
    return true;
}

void HostStub::SetSetting(const std::string& name, u32 value) { m_settings[name] = value; }

void HostStub::SetStringSetting(const std::string& name, const std::string& text) {
    std::vector<char> copy(text.begin(), text.end());
    // The vector has no terminator of its own, and callers receive only a bare char pointer, so
    // one is stored with the text.
    copy.push_back('\0');
    m_stringSettings[name] = std::move(copy);
}

// Numbers and strings live in separate maps, so one name may have both; this removes both.
void HostStub::RemoveSetting(const std::string& name) {
    m_settings.erase(name);
    m_stringSettings.erase(name);
}

void HostStub::EventLogPost(const char* line) { m_eventLog.emplace_back(line ? line : ""); }

bool HostStub::PinValid(PIN_NAME_E pin) { return m_invalidPins.count(int(pin)) == 0; }

void HostStub::SetPinInvalid(PIN_NAME_E pin, bool invalid) {
    if (invalid)
        m_invalidPins.insert(int(pin));
    else
        m_invalidPins.erase(int(pin));
}

void HostStub::ExceptionThrow(u32 code, u16 line, const char* file, const char* message) {
    HostException exception(code, line, file, message);
    // Kept before the throw, so Exceptions shows it even if the module catches it on the way up.
    m_exceptions.push_back(exception);
    throw exception;
}

void HostStub::SetJobString(int index, const std::string& text) { m_jobStrings[index] = text; }
void HostStub::SetOption(int index, int value) { m_options[index] = value; }
void HostStub::SetJobType(int type) { m_jobType = type; }
void HostStub::SetCurrentOperation(u32 operation) { m_currentOperation[0] = operation; }
const u32* HostStub::CurrentOperationGet() { return m_currentOperation; }
int HostStub::JobTypeGet() { return m_jobType; }
void HostStub::SetStopAfter(u32 n) { m_stopAfter = n; }

// ---- image, work space and stream ----

void HostStub::SetImage(std::vector<u8> image) { m_image = std::move(image); }

// The old block is freed, so pointers from an earlier WorkSpaceGet must not be used afterwards.
// Size 0 or a failed allocation leaves a null buffer with size 0, so the two never disagree.
void HostStub::SetWorkSpaceSize(u32 bytes) {
    m_workSpace.reset(bytes ? static_cast<u8*>(std::calloc(bytes, 1)) : nullptr);
    m_workSpaceBytes = m_workSpace ? bytes : 0;
}

u32 HostStub::WorkSpaceGet(void** buffer) {
    if (buffer) *buffer = m_workSpace.get();
    return m_workSpaceBytes;
}

u32 HostStub::ImageDataRead(u32 offset, u8** data, u32 length) {
    if (!data || offset >= m_image.size()) return 0;
    // Cuts the length at the end of the image: offset 900 and length 200 in a 1000-byte image give
    // 100. The offset check above keeps the subtraction from wrapping.
    u32 available = u32(std::min<size_t>(length, m_image.size() - offset));
    // In place, the caller's pointer is overwritten and leads into the host's image, so writes
    // through it change the image and SetImage ends its validity. Otherwise it must already point
    // to a buffer with room for the bytes.
    if (m_imageReadInPlace) {
        *data = m_image.data() + offset;
        return available;
    }
    if (!*data) return 0;
    std::memcpy(*data, m_image.data() + offset, available);
    return available;
}

bool HostStub::StreamControl(int command, u64* a, u64* b, u64* c) {
    // The first listener that answers true ends the call, and the stub's own position stays as it
    // was.
    for (HostListener* listener : m_listeners) {
        bool result = false;
        if (listener->OnStreamControl(command, a, b, c, &result)) return result;
    }
    switch (command) {
    case 1:  // query
        if (a) *a = m_streaming ? 1 : 0;
        if (b) *b = m_streamPos;
        return true;
    case 3:  // seek
        // A position equal to the image size is accepted as the end of the stream. A refused seek
        // leaves the position unchanged.
        if (!b || !m_streaming || m_streamSeekFails || *b > m_image.size()) return false;
        m_streamPos = *b;
        return true;
    case 2:  // consumed up to b
        if (!b) return false;
        m_streamConsumed = *b;
        return true;
    default:
        return false;
    }
}

// ---- phases, FPGA registers, outputs ----

void HostStub::ReadPhaseSet(int phase) {
    m_readPhase = phase;
    NoteHardware("ReadPhaseSet(" + std::to_string(phase) + ")");
    for (HostListener* listener : m_listeners) listener->OnReadPhase(phase);
}

u32 HostStub::FPGARegAddrGet(int index) {
    // Valid indexes are 0 to 255; others answer 0 instead of an address.
    if (index < 0 || index >= kFpgaRegisterCount) return 0;
    return addr::FpgaReg(index);
}

void HostStub::ScanPhaseSet(int phase) {
    m_scanPhase = phase;
    NoteHardware("ScanPhaseSet(" + std::to_string(phase) + ")");
    for (HostListener* listener : m_listeners) listener->OnScanPhase(phase);
}

void HostStub::DutOutputsEnable(int enable) {
    m_dutOutputs = enable;
    NoteHardware("DutOutputsEnable(" + std::to_string(enable) + ")");
    for (HostListener* listener : m_listeners) listener->OnDutOutputsEnable(enable);
}

int HostStub::PinLevel(PIN_NAME_E pin) const {
    auto it = m_pinLevels.find(int(pin));
    return it == m_pinLevels.end() ? -1 : it->second;
}

// Null and duplicates are ignored, so each listener hears a change once. The stub does not own its
// listeners: one must be removed before it is destroyed, and not from inside a callback, since the
// notifying loops walk this list directly.
void HostStub::AddListener(HostListener* listener) {
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void HostStub::RemoveListener(HostListener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

}  // namespace sim
