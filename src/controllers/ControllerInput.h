#pragma once

#include "controllers/ControllerMap.h"
#include "controllers/ControllerMessage.h"

#include <array>
#include <cmath>

// Turns control changes into parameter moves on the audio thread: fixed storage, no allocation, no
// lock. It knows
// - 14-bit pairs: a controller n below 32 is the coarse half of a pair whose fine half is n + 32.
//   Once the fine half has arrived on a channel, the pair moves its bindings in 16384 steps; until
//   then the coarse half alone moves them in 128 (so 127 still reaches the top). A new coarse value
//   clears the fine one, as MIDI has it, and the fine value that follows completes it.
// - pickup (soft takeover), when on: a binding moves its parameter only after the controller has
//   met the parameter's value (come within one step of it, or passed it), so a knob far from the
//   value does not make it jump; anything else moving the parameter lets go of it again.
//
// Parameters is anything with `float normalisedValue (int parameter)` and
// `void setNormalised (int parameter, float value)`.
class ControllerInput
{
public:
    void setMap (const ControllerMap& newMap) noexcept
    {
        map = newMap;
        for (auto& state : pickup)
            state = {};
    }

    const ControllerMap& getMap() const noexcept { return map; }

    void setPickup (bool on) noexcept
    {
        if (on != pickupOn)
            for (auto& state : pickup)
                state = {};
        pickupOn = on;
    }

    // Whether the message moves anything: it is one of a binding's, or the fine half of one's pair.
    bool moves (const ControllerMessage& message) const noexcept
    {
        if (map.binds (message.channel, message.controller))
            return true;
        return isFineHalf (message.controller) && map.binds (message.channel, message.controller - pairOffset);
    }

    // Moves what the message moves; true when it was one of the bindings'.
    template <typename Parameters>
    bool handle (const ControllerMessage& message, Parameters& parameters) noexcept
    {
        const auto channelIndex = (size_t) (message.channel - 1);
        bool consumed = false;

        if (message.controller < pairOffset)
        {
            auto& pair = pairs[channelIndex][(size_t) message.controller];
            pair.coarse = message.value;
            pair.fine = 0;
            pair.coarseSeen = true;
            const float position = pair.fineSeen ? (float) (message.value * 128) / 16383.0f : (float) message.value / 127.0f;
            consumed = moveBindings (message.channel, message.controller, position, pair.fineSeen ? 16383 : 127, parameters);
        }
        else if (isFineHalf (message.controller))
        {
            auto& pair = pairs[channelIndex][(size_t) (message.controller - pairOffset)];
            pair.fine = message.value;
            pair.fineSeen = true;
            if (pair.coarseSeen)
                consumed = moveBindings (message.channel, message.controller - pairOffset,
                                         (float) (pair.coarse * 128 + pair.fine) / 16383.0f, 16383, parameters);
        }

        // A fine-half number may have a plain binding of its own as well.
        if (message.controller >= pairOffset)
            consumed = moveBindings (message.channel, message.controller, (float) message.value / 127.0f, 127, parameters)
                       || consumed;

        return consumed;
    }

private:
    static constexpr int pairOffset = 32;
    static bool isFineHalf (int controller) noexcept { return controller >= pairOffset && controller < 2 * pairOffset; }

    struct Pair
    {
        int coarse = 0, fine = 0;
        bool coarseSeen = false, fineSeen = false;
    };

    struct Pickup
    {
        bool engaged = false;
        bool hasLastTarget = false;
        float lastTarget = 0.0f;
        float lastApplied = 0.0f;
    };

    template <typename Parameters>
    bool moveBindings (int channel, int controller, float position, int steps, Parameters& parameters) noexcept
    {
        bool any = false;
        for (int i = 0; i < map.size(); ++i)
        {
            const auto& binding = map[i];
            if (! binding.listensTo (channel, controller))
                continue;

            any = true;
            const float target = binding.valueFor (position);
            if (pickupOn && ! pickedUp (pickup[(size_t) i], binding, target, steps, parameters))
                continue;

            parameters.setNormalised (binding.parameter, target);
            pickup[(size_t) i].lastApplied = parameters.normalisedValue (binding.parameter);
        }
        return any;
    }

    template <typename Parameters>
    static bool pickedUp (Pickup& state, const ControllerBinding& binding, float target, int steps, Parameters& parameters) noexcept
    {
        const float current = parameters.normalisedValue (binding.parameter);

        // Something else has moved the parameter since this binding last did.
        if (state.engaged && std::abs (current - state.lastApplied) > 1.0e-4f)
            state.engaged = false;

        if (! state.engaged)
        {
            const float step = std::abs (binding.rangeMax - binding.rangeMin) / (float) steps;
            const bool close = std::abs (target - current) <= step + 1.0e-6f;
            const bool passed = state.hasLastTarget && (state.lastTarget - current) * (target - current) <= 0.0f;
            state.engaged = close || passed;
        }

        state.lastTarget = target;
        state.hasLastTarget = true;
        return state.engaged;
    }

    ControllerMap map;
    std::array<Pickup, ControllerMap::capacity> pickup {};
    std::array<std::array<Pair, pairOffset>, 16> pairs {};
    bool pickupOn = false;
};
