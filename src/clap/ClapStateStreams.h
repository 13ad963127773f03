#pragma once

#include "clap/ClapAbi.h"

#include <juce_core/juce_core.h>

// The host's state streams. A stream may hand over fewer bytes than asked for at each call, so both
// directions loop; reading stops at a cap, because the host's stream is outside input and a state
// of the instrument is a few tens of kilobytes.
namespace clap_state
{
// Larger than any state the instrument writes (presets, patterns and bindings included) by far.
inline constexpr size_t maxStateBytes = 8u * 1024u * 1024u;
inline constexpr size_t readChunkBytes = 4096;

// Reads the whole stream into destData. False when the stream reports an error or carries more than
// maxStateBytes; destData is then left empty.
inline bool readAll (const clap_istream_t* stream, juce::MemoryBlock& destData)
{
    destData.reset();
    if (stream == nullptr || stream->read == nullptr)
        return false;

    juce::MemoryOutputStream collected (destData, false);
    char chunk[readChunkBytes];
    for (;;)
    {
        const auto got = stream->read (stream, chunk, sizeof (chunk));
        if (got == 0)
            break;
        if (got < 0 || (uint64_t) got > sizeof (chunk) || collected.getDataSize() + (size_t) got > maxStateBytes)
        {
            collected.flush();
            destData.reset();
            return false;
        }
        collected.write (chunk, (size_t) got);
    }
    collected.flush();
    return true;
}

// Writes all of data. False when the stream reports an error or stops taking bytes.
inline bool writeAll (const clap_ostream_t* stream, const juce::MemoryBlock& data)
{
    if (stream == nullptr || stream->write == nullptr)
        return false;
    auto* bytes = static_cast<const char*> (data.getData());
    uint64_t left = data.getSize();
    while (left > 0)
    {
        const auto put = stream->write (stream, bytes, left);
        if (put <= 0 || (uint64_t) put > left)
            return false;
        bytes += put;
        left -= (uint64_t) put;
    }
    return true;
}
} // namespace clap_state
