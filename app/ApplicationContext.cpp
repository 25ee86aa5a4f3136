#include "app/ApplicationContext.h"

#include "files/CommunicationConfigFile.h"

namespace {
// Constructed during static initialisation, before main runs.
[[maybe_unused]] ApplicationContext& kEarlyContext = ApplicationContext::Instance();
}  // namespace

ApplicationContext& ApplicationContext::Instance() {
    static ApplicationContext context;
    return context;
}

ApplicationContext::ApplicationContext() : linkSettingsFile(UserConfigurationFile()) {}

ApplicationContext::~ApplicationContext() {
    StopWorkers();
}

void ApplicationContext::SelectStation(int32_t address) {
    selectedStation = address;
    selectedStationForWorkers = address;
    if (StationEntry* entry = stationList.Find(address)) selectedStationEntry = entry;
}

void ApplicationContext::StopWorkers() {
    // Layers first: they poll the queues and the links that follow.
    for (auto* layer : {&parameterLayer, &netLayer, &monitorLayer}) {
        if (*layer) (*layer)->Stop();
    }
    StopLinks();
}
