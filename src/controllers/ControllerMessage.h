#pragma once

#include <cstdint>
#include <optional>

// A control change as the controllers read it from raw MIDI bytes. Only a whole message counts: a
// status byte 0xBn, then two data bytes below 0x80, the first naming a controller from 0 to 119.
// Anything else (running status without its status byte, a truncated message, data bytes with the
// top bit set, the channel-mode messages 120 and up) is not a controller message.
struct ControllerMessage
{
    int channel = 1;     // 1 to 16
    int controller = 0;  // 0 to 119
    int value = 0;       // 0 to 127

    static std::optional<ControllerMessage> read (const uint8_t* data, int numBytes) noexcept
    {
        if (data == nullptr || numBytes < 3 || (data[0] & 0xf0) != 0xb0 || data[1] > 119 || data[2] > 127)
            return std::nullopt;

        return ControllerMessage { (data[0] & 0x0f) + 1, data[1], data[2] };
    }
};
