#pragma once

#include <atomic>

#include "comm/LinkDevice.h"
#include "comm/LinkThreadOwner.h"
#include "comm/SerialPortThread.h"

// The RS-485 link device: the serial line settings, the driver's open and close, and the serial link
// thread while the link is open. Line settings changed while open take effect at the next Open.
class RZM_485NetCard : public LinkDevice {
public:
    explicit RZM_485NetCard(LinkWiring wiring);
    ~RZM_485NetCard() override;

    [[nodiscard]] bool Open() override;
    bool Close() override;
    std::string Endpoint() const override;

    void SetPort(int n) { port = n < 1 ? 1 : (n > 10 ? 10 : n); }
    int GetPort() const { return port; }
    void SetBaudRate(int rate) { baudRate = rate; }
    int GetBaudRate() const { return baudRate; }
    void SetDataBits(int bits) { dataBits = bits; }
    int GetDataBits() const { return dataBits; }
    void SetParity(char letter) { parity = letter; }
    char GetParity() const { return parity; }
    // The number of stop bits, 1 or 2.
    void SetStopBits(int bits) { stopBits = bits; }
    int GetStopBits() const { return stopBits; }
    void SetFrameTimeout(int ms);

private:
    int port = 1;
    int baudRate = 9600;
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 1;
    int openedPort = 0;
};

// Fills list with the serial ports of the machine, "COMn (device)"; true when at least one was found.
bool ListSerialPorts(std::vector<std::string>& list);
