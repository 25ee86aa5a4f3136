#pragma once

#include <cstdint>
#include <string>

// The serial driver the RS-485 link talks to. A device is named by its port number (1 for COM1);
// SerialPortMap says which device a number stands for. Transmit and Receive never block for long:
// Receive hands back a frame once it is complete by its own header, or once the line has been silent
// for the byte timeout after its last byte.

struct TxObj {
    uint8_t* bytes;
    uint32_t length;
};
using RxObj = TxObj;

// 1 on success.
int QSX_OpenDevice(int port, int baudRate, char parity, int dataBits, int stopBits);
// Why the last QSX_OpenDevice failed, as the system or the line settings say; empty after a success.
std::string SerialDriverMessage();
int QSX_CloseDevice(int port);
// Silence after which an incomplete frame is handed back as it is; at least 3.5 characters.
void QSX_SetByteTimeout(int ms);
// Advisory length of the next expected answer; the frame end does not depend on it.
void QSX_EvaluateReplyCount(int expected);
// Sends length bytes; 1 when all went out. Bytes that arrived before are kept for QSX_Receive, marked as
// begun before this send: a caller that wants a quiet line asks QSX_ArrivedBytes first.
int QSX_Transmit(int port, TxObj* frame, int count);
// Reads what the line has delivered and returns how many received bytes are held and not yet handed back
// as a frame (0 on a quiet line); -1 when the port is not open.
int QSX_ArrivedBytes(int port);
// True when the frame QSX_Receive handed back last began before the last QSX_Transmit: it cannot answer
// what that send asked.
bool QSX_LastFrameBeganBeforeSend(int port);
// How long one character takes on the open port's line, in milliseconds; 0 when the port is not open.
double QSX_CharacterMs(int port);
// 1 when the port is open; *frameLength becomes nonzero and buffer->length the frame's length when a
// frame was complete.
int QSX_Receive(int port, RxObj* buffer, int* frameLength);
// The descriptor that becomes readable when bytes arrive on an open port, for a caller that waits for
// the rest of an answer instead of sleeping; -1 when the port is not open. Only for waiting: reading
// stays with QSX_Receive.
int QSX_ReceiveDescriptor(int port);
// True once the open port's line has gone away (the device unplugged, the far end of a pseudo-terminal
// closed): a read or a send found it so. It stays so until the port is closed.
bool QSX_LineLost(int port);
// True when bytes of a frame not yet complete are held for the port: their frame ends only with the line's
// silence, which shows to nobody who does not look.
bool QSX_FramePartlyReceived(int port);
