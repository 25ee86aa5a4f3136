/*
 * Opens and closes the serial line through the QSX driver calls and keeps a SerialPortThread
 * running on it in between. Open brings up the driver first and starts the thread only on an open
 * port; a refusal on the way leaves no thread behind.
 */
#include "comm/RZM_485NetCard.h"

#include "platform/SerialDriver.h"
#include "platform/SerialPortMap.h"

RZM_485NetCard::RZM_485NetCard(LinkWiring wiring) : LinkDevice(std::move(wiring)) {}

RZM_485NetCard::~RZM_485NetCard() {
    Close();
}

bool RZM_485NetCard::Open() {
    if (std::string problem = BeginProblem(); !problem.empty()) return Refused(std::move(problem));
    if (QSX_OpenDevice(port, baudRate, parity, dataBits, stopBits) != 1) return Refused(SerialDriverMessage());
    openFailure.clear();
    // SetPort may change port while the link is up, so Close works from this copy: opened on 3 and
    // then set to 5, it still closes 3.
    openedPort = port;
    auto thread = std::make_unique<SerialPortThread>(owner.ReplyQueue(), owner.Exchange(), owner.ErrorSink());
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

std::string RZM_485NetCard::Endpoint() const {
    return SerialPortMap::Label(port, SerialPortMap::Instance().PortPath(port));
}

void RZM_485NetCard::SetFrameTimeout(int ms) {
    QSX_SetByteTimeout(ms);
}

bool ListSerialPorts(std::vector<std::string>& list) {
    list.clear();
    list = SerialPortMap::Instance().Labels();
    return !list.empty();
}
