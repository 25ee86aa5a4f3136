/*
 * Holds the shared context and the three service layers it owns, and fixes the order in which they
 * start and stop. A layer is attached to the exchange thread before it starts; when it is replaced
 * or dropped, it is detached, then stopped, then released. StopWorkers only stops the layers and
 * keeps the objects, so it can run at shutdown and once more from the destructor.
 */
#include "app/ApplicationContext.h"

#include "files/CommunicationConfigFile.h"
#include "layers/MonitorLayerThread.h"
#include "layers/NetLayerThread.h"
#include "layers/ParameterLayerThread.h"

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
    // The threads must end here, while the members they work on still exist.
    StopWorkers();
}

void ApplicationContext::SetMonitorLayer(std::unique_ptr<MonitorLayerThread> layer) {
    StopMonitorLayer();
    monitorLayer = std::move(layer);
}

void ApplicationContext::SetNetLayer(std::unique_ptr<NetLayerThread> layer) {
    if (netLayer) {
        // Detached first, so the exchange thread no longer holds a pointer to a layer that is
        // about to be destroyed.
        Detach(netLayer.get());
        netLayer->Stop();
    }
    netLayer = std::move(layer);
}

void ApplicationContext::SetParameterLayer(std::unique_ptr<ParameterLayerThread> layer) {
    StopParameterLayer();
    parameterLayer = std::move(layer);
}

void ApplicationContext::AttachAndStartLayers() {
    if (exchangeThread) {
        // The exchange thread gets bare pointers; ownership stays with the context, which is why
        // each release has to go through Detach.
        if (monitorLayer) exchangeThread->Attach(monitorLayer.get());
        if (netLayer) exchangeThread->Attach(netLayer.get());
        if (parameterLayer) exchangeThread->Attach(parameterLayer.get());
    }
    if (monitorLayer) monitorLayer->Start();
    if (netLayer) netLayer->Start();
    if (parameterLayer) parameterLayer->Start();
}

void ApplicationContext::Detach(ThreadObserver* layer) {
    if (exchangeThread) exchangeThread->Detach(layer);
}

void ApplicationContext::StopMonitorLayer() {
    if (!monitorLayer) return;
    Detach(monitorLayer.get());
    monitorLayer->Stop();
    monitorLayer.reset();
}

void ApplicationContext::StopParameterLayer() {
    if (!parameterLayer) return;
    Detach(parameterLayer.get());
    parameterLayer->Stop();
    parameterLayer.reset();
}

void ApplicationContext::ResetLayerInboxes() {
    if (monitorLayer) monitorLayer->Inbox().Reset();
    if (netLayer) netLayer->Inbox().Reset();
    if (parameterLayer) parameterLayer->Inbox().Reset();
}

void ApplicationContext::WakeMonitorLayer() {
    if (monitorLayer) monitorLayer->Wake(WakeEvent::kMessage);
}

void ApplicationContext::StopWorkers() {
    // Layers first: they poll the queues and the links that follow.
    if (parameterLayer) parameterLayer->Stop();
    if (netLayer) netLayer->Stop();
    if (monitorLayer) monitorLayer->Stop();
    StopLinks();
}
