#pragma once

#include <cstddef>
#include <cstdint>

// How long a Modbus RTU frame is according to its own header, or 0 while the header is not yet complete
// (or names a function whose length the header does not tell). Lets a receiver end a frame as soon as it
// is whole instead of waiting for the line to fall silent.
size_t ExpectedReplyLength(const uint8_t* bytes, size_t received);
size_t ExpectedRequestLength(const uint8_t* bytes, size_t received);
