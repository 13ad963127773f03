#pragma once

#include "controllers/ControllerMessage.h"

#include <atomic>
#include <cstdint>
#include <optional>

// Learning a controller for one parameter, between the thread that asks (the editor) and the audio
// thread that sees the controller arrive. One atomic word each way; every request carries a new
// number, so a controller caught for a request that was cancelled or replaced is never taken.
class ControllerLearning
{
public:
    struct Caught
    {
        int parameter;
        int channel;   // the message's channel
        int controller;
    };

    // Asking side. The next control change (CC 0 to 119) is caught for the parameter.
    void start (int parameter) noexcept
    {
        const uint32_t ticket = ++lastTicket;
        request.store (encodeRequest (ticket, parameter), std::memory_order_release);
    }

    void cancel() noexcept { request.store (0, std::memory_order_release); }

    // The parameter being learned, or -1.
    int parameter() const noexcept
    {
        const auto r = request.load (std::memory_order_acquire);
        return r == 0 ? -1 : (int) (r & 0xffff);
    }

    // Asking side, polled: the controller caught for the current request, which ends it.
    std::optional<Caught> take() noexcept
    {
        auto r = request.load (std::memory_order_acquire);
        const auto c = caught.load (std::memory_order_acquire);
        if (r == 0 || c == 0 || (uint32_t) (c >> 32) != (uint32_t) (r >> 32))
            return std::nullopt;
        if (! request.compare_exchange_strong (r, 0, std::memory_order_acq_rel))
            return std::nullopt;
        return Caught { (int) (r & 0xffff), (int) ((c >> 8) & 0xff), (int) (c & 0xff) };
    }

    // Audio thread: offers every control change; the first one after a request is caught.
    void offer (const ControllerMessage& message) noexcept
    {
        const auto r = request.load (std::memory_order_acquire);
        if (r == 0 || (uint32_t) (caught.load (std::memory_order_relaxed) >> 32) == (uint32_t) (r >> 32))
            return;
        const uint64_t ticket = r & ~(uint64_t) 0xffffffffu;
        caught.store (ticket | (uint64_t) (message.channel << 8) | (uint64_t) message.controller, std::memory_order_release);
    }

private:
    static uint64_t encodeRequest (uint32_t ticket, int parameter) noexcept
    {
        return ((uint64_t) ticket << 32) | (uint64_t) (parameter & 0xffff);
    }

    std::atomic<uint64_t> request { 0 }; // ticket << 32 | parameter; 0 when nothing is learned
    std::atomic<uint64_t> caught { 0 };  // ticket << 32 | channel << 8 | controller
    uint32_t lastTicket = 0;             // asking side only
};
