#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a Modbus RTU frame says, in the words of the traffic view and the trace:
//   request  01 03 01 02 00 01 ..   "read 0x0102 ×1"
//   request  01 06 20 00 00 01 ..   "write 0x2000 = 1"
//   answer   01 03 02 13 88 ..      "answer 5000"            (several values: "answer 5000 100")
//   echo     01 06 20 00 00 01 ..   "echo 0x2000 = 1"
//   refusal  01 83 02 ..            "exception 2: illegal data address"
// A frame that is too short or of another function says so ("3 bytes, function 0x10"). The check word is
// not judged here.
namespace FrameMeaning {

// The meaning of a frame a master sent (a request) or a drive sent (an answer, echo or refusal).
std::string OfRequest(const uint8_t* frame, std::size_t length);
std::string OfAnswer(const uint8_t* frame, std::size_t length);
// What the drive's CAN frame says, from its command and four data bytes (value high, value low, address
// high, address low): "read 0x0102", "write 0x2000 = 1" sent; "answer 5000", "echo 0x2000 = 1",
// "refused" received. Other commands or lengths say so ("3 bytes, command 0x07").
std::string OfCanRequest(uint8_t command, const uint8_t* data, std::size_t length);
std::string OfCanAnswer(uint8_t command, const uint8_t* data, std::size_t length);
// The text of an exception code: 1 illegal function, 2 illegal data address, 3 illegal data value,
// 4 server device failure, others "exception N".
std::string ExceptionText(uint8_t code);
// Hex bytes separated by single spaces, upper case: "01 03 01 02".
std::string Hex(const uint8_t* bytes, std::size_t length);

}  // namespace FrameMeaning
