// The host firmware stand-in: the programming interface the module calls,
// holding one job (settings, job strings, options, job type, current
// operation, image, image stream, work buffer, block selection flags), the
// event log, the per-socket state and every report the module makes. Tests
// and the job host configure it through the setters and read it back through
// the accessors; the hardware model listens to the supplies and pins.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ProgAPI.h"
#include "VirtualClock.h"

namespace sim {

// What the host raises for ExceptionThrow; it unwinds through the module.
class HostException : public std::runtime_error {
public:
    HostException(u32 code, u16 line, const char* file, const char* message);
    u32 code;
    u16 line;
    std::string file;
    std::string message;  // empty for a null message
    bool hasMessage;
};

// One SocketFail call, as the module made it.
struct SocketFailReport {
    AlgorithmTypes::DEV_OP_E op;
    u8 mask;
    u32 address;
    u32 detail;
};

// The hardware model hears the host's power and pin drivers through this.
class HostListener {
public:
    virtual ~HostListener() = default;
    // supply 1 to 3
    virtual void OnSupply(int supply, u16 level, int apply) {}
    virtual void OnPinLevel(PIN_NAME_E pin, int level) {}
    virtual void OnPinConfigure(PIN_NAME_E pin, int type, int enable) {}
    virtual void OnNandCtrlPins(int count, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {}
    virtual void OnDutOutputsEnable(int enable) {}
    virtual void OnBusMode(int mode) {}
    virtual void OnReadPhase(int phase) {}
    virtual void OnScanPhase(int phase) {}
    // A socket's active state changed (socket index 0-3).
    virtual void OnSocketState(int socketIndex, bool active) {}
    // StreamControl, before the stub's own handling; answering true means
    // the listener handled the command and *result is the answer.
    virtual bool OnStreamControl(int command, u64* a, u64* b, u64* c, bool* result) { return false; }
};

class HostStub final : public FlashProgAPI {
public:
    // The clock the delays advance; null keeps time standing still.
    explicit HostStub(VirtualClock* clock = nullptr);
    ~HostStub();
    HostStub(const HostStub&) = delete;
    HostStub& operator=(const HostStub&) = delete;

    // ---- the host interface, in table order ----
    void Supply1Set(u16 level, int apply) override;
    void Supply2Set(u16 level, int apply) override;
    void Supply3Set(u16 level, int apply) override;
    void PinLevelSet(PIN_NAME_E pin, int level, int reserved1, int reserved2) override;
    int SysEvtChk() override;
    void PinConfigure(PIN_NAME_E pin, int type, int enable) override;
    void LongDelay(u32 microseconds) override;
    void ShortDelay(u32 microseconds) override;
    u32 AuxPortGet() override;
    u32 GangDataPortGet() override;
    u32 CompareDataPortGet() override;
    u32 CompareMaskPortGet() override;
    const char* JobStringGet(int index) override;
    int OptionGet(int index) override;
    u32 SingleSktBaseGet() override;
    void NandCtrlPinsSet(int count, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) override;
    bool SocketFail(AlgorithmTypes::DEV_OP_E op, u8 socketMask, u32 address, u32 detail) override;
    bool GetBlockFlag(int kind, u32 block) override;
    void SetBlockFlag(int kind, u32 block, int on) override;
    void BusModeSet(int mode) override;
    void* MemAlloc(u32 bytes) override;
    void MemFree(void* buffer) override;
    bool SpecialFeatureGet(const char* name, u32* value) override;
    bool SpecialFeatureStringGet(const char* name, char** text) override;
    void EventLogPost(const char* line) override;
    bool PinValid(PIN_NAME_E pin) override;
    [[noreturn]] void ExceptionThrow(u32 code, u16 line, const char* file, const char* message) override;
    void SocketStateSet(int state, int socket) override;
    const u32* CurrentOperationGet() override;
    int SocketActiveGet(int socket) override;
    u32 WorkSpaceGet(void** buffer) override;
    u32 ImageDataRead(u32 offset, u8** data, u32 length) override;
    void ReadPhaseSet(int phase) override;
    u32 FPGARegAddrGet(int index) override;
    void ScanPhaseSet(int phase) override;
    void DutOutputsEnable(int enable) override;
    void CommitBlockFlags() override;
    int JobTypeGet() override;
    bool StreamControl(int command, u64* a, u64* b, u64* c) override;

    // ---- job set-up ----
    void SetSetting(const std::string& name, u32 value);
    void SetStringSetting(const std::string& name, const std::string& text);
    void RemoveSetting(const std::string& name);
    void SetJobString(int index, const std::string& text);
    void SetOption(int index, int value);
    void SetJobType(int type);
    // The first word of CurrentOperationGet's record (default 3, program).
    void SetCurrentOperation(u32 operation);
    // The host holds the image: move it in to hand it over without a copy.
    void SetImage(std::vector<u8> image);
    const std::vector<u8>& Image() const { return m_image; }
    // The host's own image bytes, which the windows it hands the module
    // point into.
    std::vector<u8>& Image() { return m_image; }
    // ImageDataRead points the caller's pointer into the image instead of
    // copying into the caller's buffer.
    void SetImageReadInPlace(bool inPlace) { m_imageReadInPlace = inPlace; }
    void SetWorkSpaceSize(u32 bytes);
    // Whether socket index 0-3 (host socket 4 - index) takes part in the job;
    // a socket outside the job is never active. All four take part at start.
    // (Whether a device sits in the socket is the hardware model's business.)
    void SetSocketActive(int socketIndex, bool inJob) { SetSocketPresent(socketIndex, inJob); }
    void SetSocketPresent(int socketIndex, bool present);
    // Clears every failure and every socket taken out.
    void ResetSockets();
    // SysEvtChk answers nonzero from its n-th call on (counting from 1); 0 never.
    void SetStopAfter(u32 n);
    // Kind 0 erase, 1 program; blocks never set answer `on`.
    void SetAllBlockFlags(int kind, bool on);
    // MemAlloc answers null on its n-th call from now (1 = the next); 0 never.
    void SetMemAllocFailAt(u32 n);
    // PinValid answers false for these pins.
    void SetPinInvalid(PIN_NAME_E pin, bool invalid);
    // The image stream: streaming on/off; a seek that fails.
    void SetStreaming(bool streaming) { m_streaming = streaming; }
    void SetStreamSeekFails(bool fails) { m_streamSeekFails = fails; }
    void AddListener(HostListener* listener);
    void RemoveListener(HostListener* listener);

    // ---- what the module did ----
    const std::vector<std::string>& EventLog() const { return m_eventLog; }
    void ClearEventLog() { m_eventLog.clear(); }
    const std::vector<SocketFailReport>& SocketFailReports() const { return m_socketFails; }
    // Mask of the sockets failed so far (bit i = socket index i).
    u8 FailedMask() const { return m_failedMask; }
    // Mask of the sockets taken out with SocketStateSet 4.
    u8 TakenOutMask() const { return m_takenOutMask; }
    // Mask of the active sockets: in the job, not failed, not taken out.
    u8 ActiveMask() const;
    // Every SocketStateSet, in order: {state, socket}.
    const std::vector<std::pair<int, int>>& SocketStateCalls() const { return m_socketStateCalls; }
    u32 CommitBlockFlagsCount() const { return m_commitCount; }
    u32 SetBlockFlagCount() const { return m_setFlagCount; }
    // Blocks whose flag of `kind` is off.
    std::vector<u32> BlocksFlagOff(int kind, u32 blockCount) const;
    size_t LiveAllocations() const { return m_allocations.size(); }
    u32 AllocationCount() const { return m_allocCalls; }
    u32 BadFrees() const { return m_badFrees; }
    u32 SysEvtChkCount() const { return m_sysEvtChkCalls; }
    // Every setting name the module asked for, in order.
    const std::vector<std::string>& SettingQueries() const { return m_settingQueries; }
    // Every exception raised, in order.
    const std::vector<HostException>& Exceptions() const { return m_exceptions; }
    // Power, pins and bus as last set.
    u16 SupplyLevel(int supply) const { return m_supply[supply - 1]; }
    int PinLevel(PIN_NAME_E pin) const;  // -1 never set
    int DutOutputs() const { return m_dutOutputs; }
    int BusMode() const { return m_busMode; }
    int ReadPhase() const { return m_readPhase; }
    int ScanPhase() const { return m_scanPhase; }
    // Hardware-facing calls in order, as text: "Supply1Set(330,1)",
    // "PinLevelSet(0x0C,1)", "PinConfigure(0xA6,1,1)", "DutOutputsEnable(1)",
    // "BusModeSet(0)", "NandCtrlPinsSet(16,0xA6,0xA7,0xA5,0xA4)",
    // "ReadPhaseSet(1)", "ScanPhaseSet(0)", "SocketStateSet(4,2)".
    const std::vector<std::string>& HardwareCalls() const { return m_hardwareCalls; }
    void ClearHardwareCalls() { m_hardwareCalls.clear(); }
    u64 StreamPosition() const { return m_streamPos; }
    u64 StreamConsumed() const { return m_streamConsumed; }

private:
    void NoteHardware(const std::string& call);
    void SetSupply(int supply, u16 level, int apply);
    void NotifySocketChanges(u8 activeBefore);

    VirtualClock* m_clock;
    std::map<std::string, u32> m_settings;
    std::map<std::string, std::vector<char>> m_stringSettings;
    std::map<int, std::string> m_jobStrings;
    std::map<int, int> m_options;
    int m_jobType = 1;
    u32 m_currentOperation[4] = {3, 0, 0, 0};
    std::vector<u8> m_image;
    bool m_imageReadInPlace = false;
    // Zeroed by the allocator, page by page as it is first touched, so a
    // large work space costs only what a scheme uses of it.
    struct FreeDeleter {
        void operator()(u8* p) const { std::free(p); }
    };
    std::unique_ptr<u8[], FreeDeleter> m_workSpace;
    u32 m_workSpaceBytes = 0;
    bool m_streaming = false;
    bool m_streamSeekFails = false;
    u64 m_streamPos = 0;
    u64 m_streamConsumed = 0;

    std::vector<std::string> m_eventLog;
    std::vector<SocketFailReport> m_socketFails;
    u8 m_presentMask = 0x0F;
    u8 m_failedMask = 0;
    u8 m_takenOutMask = 0;
    std::vector<std::pair<int, int>> m_socketStateCalls;

    bool m_flagDefault[2] = {true, true};
    std::vector<u8> m_flags[2];  // per block: 0 off, 1 on, 2 default
    u32 m_commitCount = 0;
    u32 m_setFlagCount = 0;

    std::set<void*> m_allocations;
    u32 m_allocCalls = 0;
    u32 m_allocFailAt = 0;  // absolute call number that fails; 0 never
    u32 m_badFrees = 0;

    u32 m_stopAfter = 0;
    u32 m_sysEvtChkCalls = 0;
    std::vector<std::string> m_settingQueries;
    std::vector<HostException> m_exceptions;
    std::set<int> m_invalidPins;

    u16 m_supply[3] = {0, 0, 0};
    std::map<int, int> m_pinLevels;
    int m_dutOutputs = 0;
    int m_busMode = -1;
    int m_readPhase = 0;
    int m_scanPhase = -1;
    std::vector<std::string> m_hardwareCalls;
    std::vector<HostListener*> m_listeners;
};

}  // namespace sim
