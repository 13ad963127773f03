#pragma once

// The distortion and the limiter written out the plain way, straight from their descriptions. The
// stages themselves take shortcuts (cached drive powers, a running window minimum); the tests prove
// that the shortcuts change no output bit, and the benchmarks show what they save.
#include "fx/DistortionStage.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The distortion written out the plain way: every oversampled sample and channel evaluates its own
// power of ten (and, for Crush, its own exp2) from the smoothed drive, and the mode is chosen inside
// the loop. The stage under test must produce exactly the same bits.
struct PlainDistortion
{
    juce::dsp::Oversampling<float> os { 2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> drive, mix;
    DistortionStage::ChannelState ch[2];
    const float (*table)[33];
    double osRate;
    float dcCoef;
    int currentMode = -1;

    PlainDistortion (const DistortionStage& prepared, double rate, int maxBlock)
        : table (prepared.levelCompensation), osRate (2.0 * rate),
          dcCoef ((float) std::exp (-2.0 * juce::MathConstants<double>::pi * 12.0 / (2.0 * rate)))
    {
        os.initProcessing ((size_t) maxBlock);
        drive.reset ((int) std::floor (0.03 * osRate));
        mix.reset ((int) std::floor (0.03 * osRate));
    }

    void process (float* l, float* r, int n, const DistortionSettings& s)
    {
        const int mode = std::clamp (s.mode, 0, 7);
        const float driveTarget = std::clamp (s.drive + s.driveOffset, 0.0f, 1.0f);
        if (mode != currentMode)
        {
            os.reset();
            ch[0] = ch[1] = {};
            currentMode = mode;
        }
        drive.setTargetValue (driveTarget);
        mix.setTargetValue (std::clamp (s.mix, 0.0f, 1.0f));
        if (mode == 0)
        {
            drive.setCurrentAndTargetValue (driveTarget);
            mix.setCurrentAndTargetValue (std::clamp (s.mix, 0.0f, 1.0f));
            return;
        }
        float toneHz = 700.0f * std::pow (30.0f, std::clamp (s.tone, 0.0f, 1.0f));
        toneHz = std::min (toneHz, (float) (0.45 * osRate));
        const float toneCoef = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * toneHz / osRate);

        float* chans[2] = { l, r };
        juce::dsp::AudioBlock<float> block (chans, 2, (size_t) n);
        auto up = os.processSamplesUp (block);
        for (size_t k = 0; k < up.getNumSamples(); ++k)
        {
            const float D = drive.getNextValue();
            const float M = mix.getNextValue();
            const float p = 32.0f * std::clamp (D, 0.0f, 1.0f);
            const int i = std::min ((int) p, 31);
            const float comp = table[mode][i] + (p - (float) i) * (table[mode][i + 1] - table[mode][i]);
            const float bits = 16.0f - 13.0f * D;
            const float hold = 1.0f + 39.0f * (D * D);
            for (int c = 0; c < 2; ++c)
            {
                auto& st = ch[c];
                float* data = up.getChannelPointer ((size_t) c);
                const float x = data[k];
                float w;
                if (mode == 7)
                {
                    st.crushCount += 1.0f;
                    if (st.crushCount >= hold)
                    {
                        st.crushCount -= hold;
                        st.crushHeld = std::round (std::exp2 (bits) * std::clamp (x, -1.0f, 1.0f)) / std::exp2 (bits);
                    }
                    w = st.crushHeld;
                }
                else
                {
                    const float e = x * std::pow (10.0f, 36.0f * D / 20.0f);
                    float y;
                    switch (mode)
                    {
                        case 1: y = std::tanh (e); break;
                        case 2: y = e >= 0.0f ? std::tanh (e) : 0.6f * std::tanh (e / 0.6f); break;
                        case 3: y = (e > 0.0f ? 1.0f : (e < 0.0f ? -1.0f : 0.0f)) * (1.0f - std::exp (-2.5f * std::abs (e))); break;
                        case 4: y = std::clamp (e, -1.0f, 1.0f); break;
                        case 5: y = std::sin (1.5f * e); break;
                        default: y = std::abs (std::tanh (e)) * 1.6f - 0.6f; break;
                    }
                    w = comp * y;
                }
                const float y = dcCoef * st.dcOut + (w - st.dcPrevIn);
                st.dcPrevIn = w;
                st.dcOut = y;
                st.toneState = toneCoef * st.toneState + (1.0f - toneCoef) * y;
                data[k] = x + M * (st.toneState - x);
            }
        }
        os.processSamplesDown (block);
    }
};

// The limiter written out plainly: the window minimum is found by scanning every entry, every sample.
struct PlainLimiter
{
    std::vector<float> dl, dr, history;
    int pos = 0, lookahead = 0;
    float gain = 1.0f, attack = 0.0f, release = 0.0f;

    explicit PlainLimiter (double sr)
    {
        lookahead = std::max (8, (int) std::lround (0.0013 * sr));
        dl.assign ((size_t) lookahead, 0.0f);
        dr.assign ((size_t) lookahead, 0.0f);
        history.assign ((size_t) lookahead, 1.0f);
        attack = (float) (1.0 - std::exp (-4.6 / lookahead));
        release = (float) (1.0 - std::exp (-1.0 / (0.15 * sr)));
    }

    void process (float l, float r, float& ol, float& orr)
    {
        const float peak = std::max (std::abs (l), std::abs (r));
        history[(size_t) pos] = peak > 0.84f ? 0.84f / peak : 1.0f;
        float m = 1.0f;
        for (float g : history)
            m = std::min (m, g);
        gain = gain + (gain > m ? attack : release) * (m - gain);
        ol = dl[(size_t) pos] * gain;
        orr = dr[(size_t) pos] * gain;
        dl[(size_t) pos] = l;
        dr[(size_t) pos] = r;
        pos = (pos + 1) % lookahead;
    }
};

