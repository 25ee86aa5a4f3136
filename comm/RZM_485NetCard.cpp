#include "comm/RZM_485NetCard.h"

#include "comm/CommContext.h"
#include "platform/SerialDriver.h"
#include "platform/SerialPortMap.h"

RZM_485NetCard::RZM_485NetCard(CommContext& context) : LinkDevice(context) {}

RZM_485NetCard::~RZM_485NetCard() {
    Close();
}

bool RZM_485NetCard::Open() {
    if (*isOpen || !owner.Context().replyQueue) return false;
    if (QSX_OpenDevice(port, baudRate, parity, dataBits, stopBits) != 1) return false;
    openedPort = port;
    CommContext& context = owner.Context();
    auto thread = std::make_unique<SerialPortThread>(context.replyQueue, context.exchangeThread.get());
    thread->SetPort(port);
    owner.Begin(std::move(thread));
    *isOpen = true;
    return true;
}

bool RZM_485NetCard::Close() {
    if (!*isOpen) return false;
    if (QSX_CloseDevice(openedPort) != 1) return false;
    owner.End();
    *isOpen = false;
    return true;
}

void RZM_485NetCard::SetFrameTimeout(int ms) {
    QSX_SetByteTimeout(ms);
}

bool ListSerialPorts(std::vector<std::string>& list) {
    list.clear();
    list = SerialPortMap::Instance().Labels();
    return !list.empty();
}
