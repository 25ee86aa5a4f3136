/*
 * Keeps a table of open adapters and passes each driver call to the back-end behind the adapter it
 * names. A channel goes through open, init and start in that order, with the reference value set
 * before init for the type that needs one; frames move only after start. Channel calls go through
 * WithAdapter, which finds the adapter and serialises the work on it. Failures come back as 0, and
 * open, reference, init and start can leave a text for CanDriverMessage.
 */
#include "platform/CanDriver.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/CanBackend.h"
#include "platform/CanBitRate.h"
#include "platform/CanSlcanBackend.h"
#include "platform/CanSocketBackend.h"
#include "platform/CanVirtualBackend.h"

namespace {

// One opened adapter. Calls on it hold callLock for their whole length; Close signals the back-end
// first, so a blocked Receive returns at once and Close then gets the lock and frees the back-end on
// the closing thread, before anyone may open the same adapter again.
struct OpenAdapter {
    uint32_t deviceType = 0;
    std::mutex callLock;
    std::unique_ptr<CanBackend> backend;
    // Set under callLock by the closing thread, for callers that found the adapter before it left
    // the table and got the lock only afterwards.
    bool closed = false;
    bool hasReference = false;
    uint32_t reference = 0;
    bool initialised = false;
    bool started = false;
    uint32_t errors = 0;
};

// Guards the table, the chosen back-end and the message. SetMessage takes it while a call holds
// callLock, so callLock must never be taken with registryLock held, or two threads could deadlock.
std::mutex registryLock;
// Keyed by device type and index. Ownership is shared so that a call under way keeps its adapter
// alive after Close has erased the entry.
std::map<std::pair<uint32_t, uint32_t>, std::shared_ptr<OpenAdapter>> adapters;
std::optional<CanBackendChoice> chosenBackend;
std::string driverMessage;

bool KnownType(uint32_t deviceType) {
    return deviceType == kCanDeviceUsbCan1 || deviceType == kCanDeviceUsbCan2 ||
           deviceType == kCanDeviceUsbCan2EU;
}

// Must not be called with registryLock held, because the mutex is not recursive.
void SetMessage(const std::string& text) {
    std::lock_guard guard(registryLock);
    driverMessage = text;
}

std::shared_ptr<OpenAdapter> Find(uint32_t deviceType, uint32_t deviceIndex) {
    std::lock_guard guard(registryLock);
    const auto it = adapters.find({deviceType, deviceIndex});
    return it == adapters.end() ? nullptr : it->second;
}

std::unique_ptr<CanBackend> MakeBackend(const CanBackendChoice& choice) {
    switch (choice.kind) {
        case CanBackendChoice::Kind::Virtual:
            return std::make_unique<CanVirtualBackend>();
        case CanBackendChoice::Kind::Slcan:
            return std::make_unique<CanSlcanBackend>(choice.target, choice.serialBaudRate);
        case CanBackendChoice::Kind::SocketCan:
            return std::make_unique<CanSocketBackend>(choice.target);
    }
    return nullptr;
}

// Runs call on the adapter's back-end unless the adapter is unknown, closed, or on another channel.
template <typename Call>
uint32_t WithAdapter(uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex, Call call) {
    // Declared before the guard and so destroyed after it: the mutex is unlocked before the last
    // reference can free the adapter that contains it.
    std::shared_ptr<OpenAdapter> adapter = Find(deviceType, deviceIndex);
    // Just one channel is served per adapter, so an index other than 0 fails like an unknown
    // device.
    if (!adapter || canIndex != 0) return 0;
    std::lock_guard guard(adapter->callLock);
    if (adapter->closed || !adapter->backend) return 0;
    return call(*adapter);
}

}  // namespace

void SetCanBackendChoice(const CanBackendChoice& choice) {
    std::lock_guard guard(registryLock);
    chosenBackend = choice;
}

CanBackendChoice CurrentCanBackendChoice() {
    std::lock_guard guard(registryLock);
    if (chosenBackend) return *chosenBackend;
    CanBackendChoice choice;
    if (const char* text = std::getenv("DRIVEDESK_CAN"); text != nullptr && *text != '\0') {
        std::string error;
        // A text that does not parse leaves the defaults in place, so the driver goes on with
        // SocketCAN on can0. The error goes to stderr; SetMessage would block here on the lock
        // already held.
        if (!CanBackendChoice::Parse(text, choice, error))
            std::fprintf(stderr, "DRIVEDESK_CAN: %s\n", error.c_str());
    }
    return choice;
}

std::string CanDriverMessage() {
    std::lock_guard guard(registryLock);
    return driverMessage;
}

uint32_t VCI_OpenDevice(uint32_t deviceType, uint32_t deviceIndex, uint32_t) {
    if (!KnownType(deviceType)) {
        SetMessage("unknown CAN adapter type " + std::to_string(deviceType));
        return 0;
    }
    if (Find(deviceType, deviceIndex)) {
        SetMessage("the CAN adapter is already open");
        return 0;
    }
    const CanBackendChoice choice = CurrentCanBackendChoice();
    auto adapter = std::make_shared<OpenAdapter>();
    adapter->deviceType = deviceType;
    adapter->backend = MakeBackend(choice);
    std::string error;
    // Opening happens without registryLock, so a slow device does not hold up calls on other
    // adapters.
    if (!adapter->backend || !adapter->backend->Open(error)) {
        SetMessage(choice.Text() + ": " + error);
        return 0;
    }
    std::lock_guard guard(registryLock);
    // Two threads may both have passed the check above while neither was in the table. The later
    // one gives up here, and its own back-end is freed as the local adapter goes out of scope.
    if (adapters.count({deviceType, deviceIndex}) != 0) return 0;
    adapters[{deviceType, deviceIndex}] = std::move(adapter);
    driverMessage.clear();
    return 1;
}

uint32_t VCI_CloseDevice(uint32_t deviceType, uint32_t deviceIndex) {
    std::shared_ptr<OpenAdapter> adapter;
    {
        std::lock_guard guard(registryLock);
        const auto it = adapters.find({deviceType, deviceIndex});
        if (it == adapters.end()) return 0;
        adapter = std::move(it->second);
        // Once the entry is gone, new calls no longer find the adapter; only those that already
        // hold a pointer remain to be dealt with.
        adapters.erase(it);
    }
    // Called without callLock, since a blocked Receive holds that lock and would otherwise delay
    // the close until its wait ran out.
    adapter->backend->Interrupt();
    std::lock_guard guard(adapter->callLock);
    adapter->closed = true;
    adapter->backend.reset();
    return 1;
}

uint32_t VCI_SetReference(uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex, uint32_t refType,
                          void* data) {
    if (deviceType != kCanDeviceUsbCan2EU || refType != 0 || data == nullptr) return 0;
    const uint32_t reference = *static_cast<const uint32_t*>(data);
    // Checked before it is stored, so VCI_InitCAN can rely on a stored reference giving a nonzero
    // rate. The value takes effect at the next init.
    if (CanBitRate::FromReference(reference) == 0) {
        SetMessage("reference value " + std::to_string(reference) + " gives no usable bit rate");
        return 0;
    }
    return WithAdapter(deviceType, deviceIndex, canIndex, [&](OpenAdapter& adapter) -> uint32_t {
        adapter.reference = reference;
        adapter.hasReference = true;
        return 1;
    });
}

uint32_t VCI_InitCAN(uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex,
                     const CanInitConfig* config) {
    if (config == nullptr) return 0;
    return WithAdapter(deviceType, deviceIndex, canIndex, [&](OpenAdapter& adapter) -> uint32_t {
        CanChannelSetup setup;
        setup.listenOnly = config->mode == 1;
        if (adapter.deviceType == kCanDeviceUsbCan2EU) {
            if (!adapter.hasReference) {
                SetMessage("this adapter needs its bit-rate reference before init");
                return 0;
            }
            setup.bitsPerSecond = CanBitRate::FromReference(adapter.reference);
        } else {
            setup.bitsPerSecond = CanBitRate::FromTimingBytes(config->timing0, config->timing1);
            // The raw bytes go along with the computed rate: the slcan back-end sends them
            // unchanged when the rate has no speed code.
            setup.hasTimingBytes = true;
            setup.timing0 = config->timing0;
            setup.timing1 = config->timing1;
        }
        // Only timing bytes can lead here, because references were checked when they were set.
        if (setup.bitsPerSecond == 0) {
            char text[64];
            std::snprintf(text, sizeof text, "timing bytes %02X %02X give no bit rate", config->timing0,
                          config->timing1);
            SetMessage(text);
            return 0;
        }
        std::string notice, error;
        if (!adapter.backend->Configure(setup, notice, error)) {
            SetMessage(error);
            return 0;
        }
        // Replaces the text of an earlier failure, also when the notice is empty.
        SetMessage(notice);
        adapter.initialised = true;
        return 1;
    });
}

uint32_t VCI_StartCAN(uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex) {
    return WithAdapter(deviceType, deviceIndex, canIndex, [&](OpenAdapter& adapter) -> uint32_t {
        if (!adapter.initialised) return 0;
        // Starting twice succeeds without reaching the back-end again.
        if (adapter.started) return 1;
        std::string error;
        if (!adapter.backend->Start(error)) {
            SetMessage(error);
            return 0;
        }
        adapter.started = true;
        return 1;
    });
}

uint32_t VCI_Transmit(uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex, const CanFrame* frames,
                      uint32_t length) {
    if (frames == nullptr) return 0;
    return WithAdapter(deviceType, deviceIndex, canIndex, [&](OpenAdapter& adapter) -> uint32_t {
        if (!adapter.started) return 0;
        const int sent = adapter.backend->Transmit(frames, static_cast<int>(length));
        // The count may be below length: the slcan back-end, for one, stops at the first frame it
        // cannot write. A negative result becomes 0 rather than a huge unsigned count.
        return sent < 0 ? 0 : static_cast<uint32_t>(sent);
    });
}

uint32_t VCI_Receive(uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex, CanFrame* frames,
                     uint32_t length, int waitMs) {
    if (frames == nullptr || length == 0) return 0;
    return WithAdapter(deviceType, deviceIndex, canIndex, [&](OpenAdapter& adapter) -> uint32_t {
        if (!adapter.started) return 0;
        // callLock stays held during the wait, so another thread's call on this adapter may be
        // delayed by up to waitMs.
        const int received = adapter.backend->Receive(frames, static_cast<int>(length), waitMs);
        return received < 0 ? 0 : static_cast<uint32_t>(received);
    });
}

uint32_t VCI_ReadErrInfo(uint32_t deviceType, uint32_t deviceIndex, uint32_t canIndex, CanErrorInfo* info) {
    if (info == nullptr) return 0;
    *info = CanErrorInfo{};
    const uint32_t result =
        WithAdapter(deviceType, deviceIndex, canIndex, [&](OpenAdapter& adapter) -> uint32_t {
            // TakeErrors clears what it returns, so an error bit is reported once.
            info->errorCode = adapter.errors | adapter.backend->TakeErrors();
            adapter.errors = 0;
            return 1;
        });
    // The lambda returns 1, so 0 means that WithAdapter refused: adapter unknown or closed, or
    // channel not 0.
    if (result == 0) info->errorCode = CanErrorInfo::kDeviceNotOpen;
    return result;
}
