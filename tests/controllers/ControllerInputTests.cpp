/*
 * Checks the path of a MIDI control change from raw bytes to a parameter move, and the separate
 * path by which a controller is learned. Bytes become a ControllerMessage, a ControllerMap says
 * which parameters that message drives, and ControllerInput turns its value into normalised moves
 * on a FakeParameters, which stands in for the instrument. ControllerInput carries state between
 * messages, namely the coarse and fine halves per channel and the pickup position, so the order of
 * the handle calls within a test matters. ControllerLearning is tested alone, through start, offer
 * and take.
 */
#include "controllers/ControllerInput.h"
#include "controllers/ControllerLearning.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace
{
// The limit handed to bind: parameter indexes 0 to 55 are accepted and 56 itself is refused.
constexpr int numParameters = 56;

// The instrument's parameters as the controllers see them: normalised values, with a record of
// every move. A choice with `steps` positions snaps the way the host's parameter would.
struct FakeParameters
{
    std::array<float, numParameters> values {};
    // Zero, the default, leaves a parameter continuous; only counts above 1 snap, which also keeps
    // n - 1 from being a zero divisor.
    std::array<int, numParameters> steps {};
    std::vector<std::pair<int, float>> moves;

    float normalisedValue (int p) const { return values[(size_t) p]; }
    void setNormalised (int p, float v)
    {
        // With 5 steps the positions lie 0.25 apart: 0.3 becomes round (1.2) / 4 = 0.25.
        if (const int n = steps[(size_t) p]; n > 1)
            v = std::round (v * (float) (n - 1)) / (float) (n - 1);
        values[(size_t) p] = v;
        // Records the value after snapping, and does so even when it equals the old one, so an
        // empty list proves that nothing was written at all.
        moves.emplace_back (p, v);
    }
};

// Leaves the range and inversion at their defaults; tests that need others set them on the
// returned copy.
ControllerBinding binding (int controller, int parameter, int channel = ControllerBinding::anyChannel)
{
    ControllerBinding b;
    b.controller = controller;
    b.parameter = parameter;
    b.channel = channel;
    return b;
}

// Builds the map completely before handing it to the input. A binding the map refuses fails the
// calling test here, rather than showing up later as a controller that moves nothing.
ControllerInput inputWith (std::initializer_list<ControllerBinding> bindings, bool pickup = false)
{
    ControllerMap map;
    for (const auto& b : bindings)
        EXPECT_TRUE (map.bind (b, numParameters));
    ControllerInput input;
    input.setMap (map);
    input.setPickup (pickup);
    return input;
}

// The arguments put the controller first and let the channel default to 1, while the message
// itself is initialised with its channel first.
ControllerMessage cc (int controller, int value, int channel = 1) { return { channel, controller, value }; }
} // namespace

TEST (ControllerMessage, ReadsOnlyWholeControlChanges)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool isController;
    };
    const Case cases[] = {
        { { 0xB0, 74, 64 }, true },
        { { 0xBF, 119, 127 }, true },
        { { 0xB3, 0, 0 }, true },
        { { 0xB0, 120, 0 }, false },   // all sound off: a channel-mode message
        { { 0xB0, 123, 0 }, false },   // all notes off
        { { 0xB0, 0x8A, 10 }, false }, // data byte with the top bit set
        { { 0xB0, 74, 0xFF }, false },
        { { 0xB0, 74 }, false },       // truncated
        { { 74, 64 }, false },         // running status: no status byte
        { { 74, 64, 10 }, false },
        { { 0x90, 60, 100 }, false },
        { { 0xE0, 0, 64 }, false },
        { {}, false },
    };
    // An empty vector has no first byte to print, hence the -1 in the failure text.
    for (const auto& c : cases)
        EXPECT_EQ (ControllerMessage::read (c.bytes.data(), (int) c.bytes.size()).has_value(), c.isController)
            << (c.bytes.empty() ? -1 : (int) c.bytes[0]) << " " << c.bytes.size();

    // The low half of the status byte counts channels from 0, the message from 1: 0xB4 gives 4 + 1
    // = 5.
    const uint8_t bytes[] = { 0xB4, 71, 99 };
    const auto message = ControllerMessage::read (bytes, 3);
    ASSERT_TRUE (message.has_value());
    EXPECT_EQ (message->channel, 5);
    EXPECT_EQ (message->controller, 71);
    EXPECT_EQ (message->value, 99);
}

TEST (ControllerMap, OneBindingPerParameterAndOnlyValidOnes)
{
    ControllerMap map;
    EXPECT_TRUE (map.bind (binding (74, 10), numParameters));
    EXPECT_TRUE (map.bind (binding (74, 11), numParameters)); // one knob, two parameters
    EXPECT_TRUE (map.bind (binding (20, 10), numParameters)); // relearning replaces
    ASSERT_EQ (map.size(), 2);
    EXPECT_EQ (map.find (10)->controller, 20);
    // The arguments are channel, then controller. CC 74 still drives parameter 11 on any channel,
    // whereas 10 is bound only as a parameter and so does not count as a controller.
    EXPECT_TRUE (map.binds (3, 74));
    EXPECT_FALSE (map.binds (3, 10));

    // Valid as it stands; each change below spoils one field of a fresh copy, so a refusal can be
    // put down to that field.
    auto bad = binding (74, 12);
    // The unary plus turns each lambda into a plain function pointer, giving the list the single
    // element type that the loop needs.
    for (auto change : { +[] (ControllerBinding& b) { b.controller = 120; }, +[] (ControllerBinding& b) { b.controller = -1; },
                         +[] (ControllerBinding& b) { b.channel = 17; }, +[] (ControllerBinding& b) { b.parameter = numParameters; },
                         +[] (ControllerBinding& b) { b.rangeMin = -0.1f; }, +[] (ControllerBinding& b) { b.rangeMax = 1.5f; },
                         +[] (ControllerBinding& b) { b.rangeMax = std::nanf (""); } })
    {
        auto b = bad;
        change (b);
        EXPECT_FALSE (map.bind (b, numParameters));
    }
    EXPECT_EQ (map.size(), 2);

    // The result tells whether there was a binding to remove, so forgetting twice gives true, then
    // false.
    EXPECT_TRUE (map.forget (10));
    EXPECT_FALSE (map.forget (10));
    ASSERT_EQ (map.size(), 1);
    EXPECT_EQ (map[0].parameter, 11);
}

TEST (ControllerMap, HoldsABindingForEveryParameterAndNoMore)
{
    ControllerMap map;
    // Controller numbers wrap after 119, the highest one bind accepts, so the map can be filled
    // whatever its capacity is.
    for (int p = 0; p < ControllerMap::capacity; ++p)
        EXPECT_TRUE (map.bind (binding (p % 120, p), ControllerMap::capacity));
    // The limit is raised by one to make this parameter index legal; the refusal therefore comes
    // from the map's own capacity.
    EXPECT_FALSE (map.bind (binding (1, ControllerMap::capacity), ControllerMap::capacity + 1));
    EXPECT_EQ (map.size(), ControllerMap::capacity);
}

TEST (ControllerInput, MovesTheBoundParametersOnTheirChannel)
{
    auto input = inputWith ({ binding (74, 10), binding (71, 11, 2) });
    FakeParameters parameters;

    EXPECT_TRUE (input.handle (cc (74, 127, 9), parameters));
    EXPECT_FLOAT_EQ (parameters.values[10], 1.0f);
    EXPECT_FALSE (input.handle (cc (71, 127, 1), parameters)); // bound on channel 2 only
    EXPECT_EQ (parameters.values[11], 0.0f);
    EXPECT_TRUE (input.handle (cc (71, 64, 2), parameters));
    EXPECT_FLOAT_EQ (parameters.values[11], 64.0f / 127.0f);
    EXPECT_FALSE (input.handle (cc (75, 10), parameters));
    // Only the two handled messages wrote anything; the wrong channel and the unbound CC 75 left
    // no move behind.
    EXPECT_EQ (parameters.moves.size(), 2u);
}

// The value's position, value / 127, is laid between rangeMin and rangeMax, and inversion swaps
// the ends: with 0.25 to 0.75 inverted, 0 gives 0.75. A minimum above the maximum is accepted by
// bind and simply runs downwards.
TEST (ControllerInput, RangeAndInversion)
{
    struct Case
    {
        float min, max;
        bool inverted;
        int value;
        float expected;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, false, 0, 0.0f },      { 0.0f, 1.0f, false, 127, 1.0f },
        { 0.25f, 0.75f, false, 0, 0.25f },   { 0.25f, 0.75f, false, 127, 0.75f },
        { 0.25f, 0.75f, true, 0, 0.75f },    { 0.25f, 0.75f, true, 127, 0.25f },
        { 0.0f, 1.0f, true, 127, 0.0f },     { 0.8f, 0.2f, false, 127, 0.2f }, // a range given top first
    };
    for (const auto& c : cases)
    {
        auto b = binding (74, 3);
        b.rangeMin = c.min;
        b.rangeMax = c.max;
        b.inverted = c.inverted;
        auto input = inputWith ({ b });
        FakeParameters parameters;
        input.handle (cc (74, c.value), parameters);
        EXPECT_NEAR (parameters.values[3], c.expected, 1e-6f) << c.min << ".." << c.max << " " << c.inverted << " " << c.value;
    }
}

TEST (ControllerInput, FourteenBitPairsOnceTheFineHalfArrives)
{
    // CC 39 is the fine half of CC 7 (7 + 32), and here it is bound in its own right as well, so
    // one message has to serve both uses.
    auto input = inputWith ({ binding (7, 0), binding (39, 1) });
    FakeParameters parameters;

    // Coarse alone: 128 steps over the whole travel.
    input.handle (cc (7, 127), parameters);
    EXPECT_FLOAT_EQ (parameters.values[0], 1.0f);
    input.handle (cc (7, 64), parameters);
    EXPECT_FLOAT_EQ (parameters.values[0], 64.0f / 127.0f);

    // The fine half completes it; from now on the pair has 16384 steps.
    input.handle (cc (39, 100), parameters);
    // (8192 + 100) / 16383 is about 0.506; the divisor is the largest 14-bit value, so that both
    // halves at 127 reach exactly 1.
    EXPECT_FLOAT_EQ (parameters.values[0], (64.0f * 128.0f + 100.0f) / 16383.0f);
    // CC 39 also has a plain binding of its own.
    EXPECT_FLOAT_EQ (parameters.values[1], 100.0f / 127.0f);

    // A new coarse value clears the fine one until it follows.
    input.handle (cc (7, 127), parameters);
    // 16256 / 16383 is about 0.992, not 1: once a fine half has been seen, a coarse 127 alone no
    // longer reaches the top.
    EXPECT_FLOAT_EQ (parameters.values[0], 127.0f * 128.0f / 16383.0f);
    input.handle (cc (39, 127), parameters);
    EXPECT_FLOAT_EQ (parameters.values[0], 1.0f);

    // Pairs are kept per channel: channel 2 has seen no fine half.
    input.handle (cc (7, 127, 2), parameters);
    // Had channel 2 shared channel 1's state, this would read 0.992 instead of 127 / 127.
    EXPECT_FLOAT_EQ (parameters.values[0], 1.0f);
    input.handle (cc (7, 0, 2), parameters);
    EXPECT_FLOAT_EQ (parameters.values[0], 0.0f);
}

TEST (ControllerInput, AFineHalfBeforeAnyCoarseHalfMovesNothing)
{
    auto input = inputWith ({ binding (7, 0) });
    FakeParameters parameters;
    parameters.values[0] = 0.5f;
    // CC 39 counts as moving something because it belongs to the bound CC 7, even though it cannot
    // yet give a value.
    EXPECT_TRUE (input.moves (cc (39, 10)));
    input.handle (cc (39, 10), parameters);
    EXPECT_FLOAT_EQ (parameters.values[0], 0.5f);
    EXPECT_TRUE (parameters.moves.empty());
}

TEST (ControllerInput, PickupWaitsUntilTheKnobMeetsTheValue)
{
    auto input = inputWith ({ binding (74, 10) }, true);
    FakeParameters parameters;
    parameters.values[10] = 0.5f;

    // Far below the value: nothing moves, however the knob turns, until it meets or passes it.
    for (int v : { 0, 10, 40, 60 })
    {
        input.handle (cc (74, v), parameters);
        EXPECT_FLOAT_EQ (parameters.values[10], 0.5f) << v;
    }
    // The last position was 60 and this one is 70, so the knob crossed the value between two
    // messages without ever landing on it.
    input.handle (cc (74, 70), parameters); // passed 63.5
    EXPECT_FLOAT_EQ (parameters.values[10], 70.0f / 127.0f);
    input.handle (cc (74, 20), parameters); // now it follows
    EXPECT_FLOAT_EQ (parameters.values[10], 20.0f / 127.0f);

    // Something else moves the parameter: the knob lets go until it meets the new value.
    parameters.values[10] = 0.9f;
    // Going from 20 to 25 neither crosses 0.9 nor comes near it, so the earlier hold does not
    // carry over to a value set from elsewhere.
    input.handle (cc (74, 25), parameters);
    EXPECT_FLOAT_EQ (parameters.values[10], 0.9f);
    input.handle (cc (74, 114), parameters); // within one step of 0.9 × 127 = 114.3
    EXPECT_FLOAT_EQ (parameters.values[10], 114.0f / 127.0f);
}

// A snapped value can lie up to 0.125, about 16 knob steps, from the knob that set it. Pickup must
// not take that gap for a move made by something else, or the knob would let go after its own
// write.
TEST (ControllerInput, PickupHoldsOnAChoiceThatSnaps)
{
    auto input = inputWith ({ binding (74, 4) }, true);
    FakeParameters parameters;
    parameters.steps[4] = 5;
    parameters.values[4] = 0.0f;
    // Sends 16 values, 0 to 120. The last still reaches the top: 120 / 127 × 4 is about 3.78,
    // which rounds to position 4 of 4.
    for (int v = 0; v <= 127; v += 8)
        input.handle (cc (74, v), parameters);
    EXPECT_FLOAT_EQ (parameters.values[4], 1.0f); // it followed all the way up
    EXPECT_GT (parameters.moves.size(), 10u);
}

TEST (ControllerInput, WithoutPickupTheValueJumps)
{
    auto input = inputWith ({ binding (74, 10) }, false);
    FakeParameters parameters;
    parameters.values[10] = 0.5f;
    input.handle (cc (74, 0), parameters);
    EXPECT_EQ (parameters.values[10], 0.0f);
}

TEST (ControllerLearning, CatchesTheFirstControllerForTheLatestRequest)
{
    ControllerLearning learning;
    EXPECT_EQ (learning.parameter(), -1);
    // No request is open, so this controller is dropped and is not kept for a later start.
    learning.offer (cc (74, 1));
    EXPECT_FALSE (learning.take().has_value());

    learning.start (12);
    EXPECT_EQ (learning.parameter(), 12);
    // Taking before anything was caught returns nothing and leaves the request open, as the catch
    // below shows.
    EXPECT_FALSE (learning.take().has_value());
    learning.offer (cc (20, 5, 3));
    learning.offer (cc (21, 5, 4)); // the first one counts
    const auto caught = learning.take();
    ASSERT_TRUE (caught.has_value());
    EXPECT_EQ (caught->parameter, 12);
    EXPECT_EQ (caught->controller, 20);
    EXPECT_EQ (caught->channel, 3);
    // A successful take ends the request, so the same catch cannot be applied twice.
    EXPECT_EQ (learning.parameter(), -1);
    EXPECT_FALSE (learning.take().has_value());
}

TEST (ControllerLearning, ACancelledOrReplacedRequestTakesNothingCaughtForIt)
{
    ControllerLearning learning;
    learning.start (3);
    learning.offer (cc (20, 5));
    // The controller was already caught but not taken; cancelling discards it along with the
    // request.
    learning.cancel();
    EXPECT_FALSE (learning.take().has_value());

    learning.start (4);
    learning.offer (cc (30, 5));
    learning.start (5); // a second request before the first was taken
    // CC 30 was caught for parameter 4 and must not end up bound to parameter 5.
    EXPECT_FALSE (learning.take().has_value());
    learning.offer (cc (31, 5));
    const auto caught = learning.take();
    ASSERT_TRUE (caught.has_value());
    EXPECT_EQ (caught->parameter, 5);
    EXPECT_EQ (caught->controller, 31);
}
