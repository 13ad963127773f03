#pragma once

#include "common/InertProcessor.h"
#include "common/TestEnvironment.h"
#include "params/Parameters.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace presets_test
{
// The smallest processor that carries the instrument's parameter state and preset library, built the
// way the instrument builds them.
class TestProcessor : public brelvanix::test::InertProcessor
{
public:
    TestProcessor()
        : InertProcessor ("PresetTestProcessor", BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          apvts (*this, nullptr, "Brelvanix", createParameterLayout()),
          presets (*this, apvts, "Brelvanix", ".bxpreset")
    {
    }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = apvts.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *p;
    }

    float plain (const juce::String& id) { return apvts.getRawParameterValue (id)->load(); }
    float plainDefault (const juce::String& id)
    {
        auto& p = param (id);
        return p.convertFrom0to1 (p.getDefaultValue());
    }
    void setPlain (const juce::String& id, float value)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    juce::AudioProcessorValueTreeState apvts;
    PresetManager presets;
};

// Every test gets its own empty home folder, so the application-data folder (and with it the
// preset folder) starts out missing and nothing of an earlier test is seen.
class FreshHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef _WIN32
        // The application-data folder stays where Windows keeps it (see common/TestEnvironment.h).
        brelvanix::test::useFreshApplicationData();
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("case-home", {}, false);
        ASSERT_TRUE (home.createDirectory().wasOk());
        presetFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                           .getChildFile ("Ostrevane Works/Brelvanix/Presets");
#else
        oldHome = saved ("HOME");
        oldConfig = saved ("XDG_CONFIG_HOME");

        // Inside the process's own temporary home, which no other test process shares: tests run
        // in parallel, and a shared parent would let two of them pick the same folder name.
        const auto parent = oldHome ? juce::File (juce::String (*oldHome))
                                    : juce::File::getSpecialLocation (juce::File::tempDirectory);
        home = parent.getNonexistentChildFile ("case-home", {}, false);
        ASSERT_TRUE (home.createDirectory().wasOk());
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

        ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory),
                   home.getChildFile (".config"));
        presetFolder = home.getChildFile (".config/Ostrevane Works/Brelvanix/Presets");
#endif
        ASSERT_FALSE (presetFolder.exists());
    }

    void TearDown() override
    {
#ifdef _WIN32
        brelvanix::test::useFreshApplicationData();
#else
        restore ("HOME", oldHome);
        restore ("XDG_CONFIG_HOME", oldConfig);
#endif
        home.deleteRecursively();
    }

    // Writes a preset file by hand (name relative to the preset folder, with extension).
    juce::File writeFile (const juce::String& relativePath, const juce::String& text)
    {
        auto file = presetFolder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    // A preset file holding only the given PARAM elements.
    static juce::String presetText (std::initializer_list<std::pair<const char*, double>> values,
                                    const juce::String& rootTag = "Brelvanix")
    {
        juce::XmlElement root (rootTag);
        for (const auto& [id, value] : values)
        {
            auto* child = root.createNewChildElement ("PARAM");
            child->setAttribute ("id", id);
            child->setAttribute ("value", value);
        }
        return root.toString();
    }

    juce::File home, presetFolder;

private:
#ifndef _WIN32
    static std::optional<std::string> saved (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? std::optional<std::string> (value) : std::nullopt;
    }

    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }
#endif

    std::optional<std::string> oldHome, oldConfig;
};
} // namespace presets_test
