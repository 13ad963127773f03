#pragma once

#include "controllers/ControllerInput.h"
#include "controllers/ControllerLearning.h"
#include "controllers/ControllerMap.h"
#include "params/ParameterIDs.h"
#include "sequencer/SettingsExchange.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

// Hardware controllers moving the instrument's parameters. A bound control change moves the sound
// on the audio thread at once, and reaches the parameter itself (which the host sees and records)
// from the message thread a moment later:
// - the audio thread writes the controller's value into its own copy of that parameter's value,
//   which the render loop reads in place of the parameter's, and posts it in one lock-free slot
//   per parameter (a flood keeps only the latest value);
// - the message thread's timer sets the parameter from that slot, inside a gesture that stays open
//   while the controller keeps moving, so a host in touch or latch mode writes automation; once the
//   parameter holds the value, the render loop reads the parameter again, so a host's automation
//   or the editor take over from there.
// setValueNotifyingHost takes JUCE's listener lock, which the audio thread must never wait for.
//
// The bindings themselves are edited on the message thread (learning, the editor) or set by a
// state restore on a host's thread; each new map reaches the audio thread whole, without a lock.
// Lock order: mapLock is taken last and never held while anything else is taken (the timer is
// started and stopped outside it).
//
// The timer runs only while there is something to deliver: bindings to watch, a learning request,
// or a gesture still open. An instance without bindings costs the message thread nothing, and its
// teardown never waits for that thread.
class ControllerLink : private juce::Timer
{
public:
    static constexpr int numParameters = ParamIDs::count;

    // The bindings start as `initial`.
    ControllerLink (juce::AudioProcessorValueTreeState&, const ControllerMap& initial);
    ~ControllerLink() override;

    // The value the sound uses for a parameter: what a controller set, until the parameter holds
    // it. Taken once by the processor's parameter reading; ids outside the list read the parameter.
    std::atomic<float>* getRawParameterValue (juce::StringRef parameterId);

    // Index of a parameter id in the list the bindings use, or -1.
    static int indexOf (juce::StringRef parameterId) noexcept;

    // ---- audio thread
    // Takes the newest map and settings, and lets go of the values the parameters now hold.
    void beginBlock() noexcept;
    // Every control change goes past learning; true when it moved a bound parameter (or would
    // have, but for pickup), so that it means nothing else.
    bool handle (const ControllerMessage& message) noexcept;
    bool moves (const ControllerMessage& message) const noexcept { return input.moves (message); }

    // ---- message thread (the map also from a host's state thread)
    ControllerMap getMap() const;
    // A map from a state restore or a user file: not a change the user made here.
    void setMap (const ControllerMap& map);
    // A change the user made: also tells onUserChange.
    void setMapByUser (const ControllerMap& map);
    // The same as one named step of the undo history (where the state has one), for changes that
    // take several bindings at once (forgetting them all, going back to the defaults).
    void setMapByUserAsStep (const ControllerMap& map, const juce::String& stepName);
    std::function<void (const ControllerMap&)> onUserChange;

    // The next control change binds to the parameter: on its own channel when oneChannel, on
    // every channel otherwise. Learning another parameter replaces the request.
    void startLearning (int parameter, bool oneChannel = false);
    void cancelLearning();
    // The parameter being learned, or -1.
    int learningParameter() const noexcept { return learning.parameter(); }

    void setPickup (bool on) noexcept { pickupOn.store (on); }
    bool getPickup() const noexcept { return pickupOn.load(); }

    // Counts changes of the map, so that an editor can poll for one.
    uint32_t changeCount() const noexcept { return changes.load (std::memory_order_relaxed); }

    // What the timer does: sets the moved parameters (and completes learning), and stops the timer
    // once nothing is left to watch. Public for tests that have no message loop running.
    void deliverMoves();
    // Whether the timer runs. Message thread.
    bool isWatching() const noexcept { return isTimerRunning(); }

    // How long a controller may rest before its gesture ends.
    static constexpr double gestureHoldMs = 300.0;

private:
    void timerCallback() override { deliverMoves(); }
    void publish (const ControllerMap& map);
    // Starts the timer; any thread but the audio thread, with none of our locks held.
    void watch();
    // Stops the timer when there is nothing left to deliver; message thread.
    void stopWatchingWhenIdle();
    bool needsWatching() const noexcept;
    // Ends the gestures still open; with the message thread held still.
    void endOpenGestures();

    // The audio thread's view of the parameters for ControllerInput.
    struct AudioParameters
    {
        ControllerLink& link;
        float normalisedValue (int parameter) const noexcept;
        void setNormalised (int parameter, float value) noexcept;
    };

    juce::AudioProcessorValueTreeState& state;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};
    std::array<std::atomic<float>*, numParameters> sources {};
    std::array<std::atomic<float>, numParameters> values {};

    // A controller's value that the parameter does not hold yet: written by the audio thread,
    // taken by the message thread, acknowledged back by number.
    struct Move
    {
        std::atomic<float> normalised { 0.0f };
        std::atomic<uint32_t> posted { 0 };
        std::atomic<uint32_t> applied { 0 };
    };
    std::array<Move, numParameters> posts {};

    // Audio thread only.
    struct Held
    {
        bool active = false;
        float plain = 0.0f;
        uint32_t number = 0;
    };
    std::array<Held, numParameters> held {};
    ControllerInput input;
    AudioParameters audioParameters { *this };

    // Message thread only.
    struct Delivery
    {
        uint32_t delivered = 0;
        bool inGesture = false;
        double lastMoveMs = 0.0;
    };
    std::array<Delivery, numParameters> deliveries {};
    bool learnOneChannel = false;

    ControllerLearning learning;
    SettingsExchange<ControllerMap> exchange;
    juce::CriticalSection mapLock;
    ControllerMap map; // guarded by mapLock
    std::atomic<bool> pickupOn { false };
    std::atomic<uint32_t> changes { 0 };
    std::atomic<bool> hasBindings { false };
    // Set once the timer has run in this instance: its teardown then needs the message thread held.
    std::atomic<bool> everWatched { false };

    JUCE_DECLARE_NON_COPYABLE (ControllerLink)
};
