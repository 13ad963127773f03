#pragma once

#include "plugin/SequencerLink.h"
#include "sequencer/PatternBank.h"
#include "sequencer/SequencerEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

// The bank of pattern slots as the processor keeps it: with the project (its state block carries
// the bank's element, see PatternBankState), never with a sound (presets carry the current slot's
// pattern alone, through the sequencer's element). The current slot's pattern lives in the
// sequencer's settings, so editing the pattern edits that slot; the bank's other slots are kept
// here. Every change the user makes is one undo step; a change that alters the current slot's
// pattern changes the sequencer's settings in the same step.
class PatternBankLink
{
public:
    PatternBankLink (juce::AudioProcessorValueTreeState&, SequencerLink&, SequencerEngine&);

    // Any thread: the bank with its current slot's pattern as the sequencer holds it.
    PatternBank get() const;
    int currentSlot() const;

    // Message thread: the edits, each an undo step of that name. Slots outside 0..15, labels
    // longer than PatternBank::maxLabelLength (or with control characters) and invalid patterns,
    // chains or banks change nothing.
    void set (const PatternBank& bank, const juce::String& stepName);
    void select (int slot);
    void copy (int slot);
    bool paste (int slot);
    void clear (int slot);
    void rename (int slot, const juce::String& label);
    void loadInto (int slot, const Pattern& pattern, const juce::String& name);
    void setBoundary (SwitchBoundary);
    void setSelectByNote (bool);
    void setChain (const PatternChain&);
    void setChainOn (bool);
    bool hasCopy() const noexcept { return clipboard.has_value(); }

    uint32_t changeCount() const noexcept { return changes.load (std::memory_order_relaxed); }

    // The project's state: the element to write (over the one restored last, so that what a newer
    // build wrote stays), and a restore from the element a state block brought (an invalid tree
    // for none, or one this build refuses: an empty bank whose first slot is current). The current
    // slot plays at once.
    juce::ValueTree elementForState() const;
    void restore (const juce::ValueTree& element);

private:
    class Step;
    void apply (const PatternBank& bank);
    void edit (PatternBank next, const juce::String& stepName, bool queueCurrent = false);

    juce::AudioProcessorValueTreeState& state;
    SequencerLink& sequencer;
    SequencerEngine& engine;
    juce::CriticalSection lock;
    PatternBank bank;            // the current slot's pattern: see get()
    juce::ValueTree projectElement; // as restored last
    std::optional<std::pair<Pattern, std::string>> clipboard;
    std::atomic<uint32_t> changes { 0 };
};
