#pragma once

#include "controllers/ControllerBinding.h"

#include <array>

// The bindings in force: at most one per parameter (learning a control again replaces its old
// binding), while one controller may move several parameters. Fixed capacity, copied by value, so
// that the audio thread can be handed a whole map without an allocation.
class ControllerMap
{
public:
    static constexpr int capacity = 128;

    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    const ControllerBinding& operator[] (int index) const noexcept { return bindings[(size_t) index]; }
    const ControllerBinding* begin() const noexcept { return bindings.data(); }
    const ControllerBinding* end() const noexcept { return bindings.data() + count; }

    // Adds the binding, or replaces the one its parameter had. False (and nothing changes) for a
    // binding that is not valid for that many parameters, or when the map is full.
    bool bind (const ControllerBinding& binding, int numParameters) noexcept
    {
        if (! binding.isValidFor (numParameters))
            return false;

        if (const int index = indexOf (binding.parameter); index >= 0)
        {
            bindings[(size_t) index] = binding;
            return true;
        }

        if (count == capacity)
            return false;

        bindings[(size_t) count++] = binding;
        return true;
    }

    // True when the parameter had a binding.
    bool forget (int parameter) noexcept
    {
        const int index = indexOf (parameter);
        if (index < 0)
            return false;

        for (int i = index; i + 1 < count; ++i)
            bindings[(size_t) i] = bindings[(size_t) i + 1];
        --count;
        return true;
    }

    void clear() noexcept { count = 0; }

    const ControllerBinding* find (int parameter) const noexcept
    {
        const int index = indexOf (parameter);
        return index >= 0 ? &bindings[(size_t) index] : nullptr;
    }

    // Whether any binding answers this controller on this channel (1 to 16).
    bool binds (int channel, int controller) const noexcept
    {
        for (const auto& binding : *this)
            if (binding.listensTo (channel, controller))
                return true;
        return false;
    }

    bool operator== (const ControllerMap& other) const noexcept
    {
        if (count != other.count)
            return false;
        for (int i = 0; i < count; ++i)
            if (bindings[(size_t) i] != other.bindings[(size_t) i])
                return false;
        return true;
    }
    bool operator!= (const ControllerMap& other) const noexcept { return ! (*this == other); }

private:
    int indexOf (int parameter) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (bindings[(size_t) i].parameter == parameter)
                return i;
        return -1;
    }

    std::array<ControllerBinding, capacity> bindings {};
    int count = 0;
};
