// Automation: random values from the message thread while audio runs, and step changes of
// every continuous parameter that must be ramped, never clicked.
#include "Automation.h"
#include "Signals.h"
#include "StressHost.h"

#include <cmath>

namespace kl24::stress
{
namespace
{
class Automation : public HostCheck
{
};

TEST_P (Automation, RandomValuesFromTheMessageThreadWhileAudioRuns)
{
    auto hosted = load();
    ASSERT_NE (hosted, nullptr);
    ASSERT_TRUE (hosted->setLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    const auto run = runAutomation (*hosted, 48000.0, 10.0);
    EXPECT_GT (run.parameterSweeps, 10) << "the message thread hardly ran";
    EXPECT_EQ (run.nonFinite, 0);
    EXPECT_EQ (run.blocksWithHeapCalls, 0) << "the first: " << run.heapCalls.describe() << run.heapCallSites;
}

// The parameters that move continuously, each with two settings far apart.
struct Step
{
    const char* name;
    double from;
    double to;
};

constexpr Step steps[] = {
    { "Threshold", -6.0, -40.0 },   { "Ratio", 1.5, 12.0 },      { "Attack", 0.5, 60.0 },
    { "Release", 20.0, 1500.0 },    { "Knee", 0.0, 20.0 },       { "Makeup", -6.0, 18.0 },
    { "SC HPF", 0.0, 350.0 },       { "Drive", 0.0, 100.0 },     { "Contour", -100.0, 100.0 },
    { "Air", 0.0, 100.0 },          { "SC Gain", -20.0, 20.0 },  { "Warmth", 0.0, 100.0 },
    { "Output", -18.0, 9.0 },       { "Mix", 10.0, 100.0 },      { "Input Trim", -18.0, 9.0 },
    { "Stereo Link", 0.0, 100.0 },
};

constexpr double rate = 48000.0;
constexpr double toneHz = 997.0; // no whole number of periods up to the switch
constexpr int block = 64;
constexpr int switchAt = 375 * block;          // 0.5 s: the compressor has settled on the sine
constexpr int windowLength = 4800;             // 100 ms from the switch on
constexpr int total = switchAt + windowLength;
constexpr double shortestRampMs = 5.0;

struct Render
{
    std::vector<float> left;

    double largestJump() const
    {
        double worst = 0.0;
        for (int i = switchAt - block; i < total; ++i)
            worst = std::max (worst, std::abs (static_cast<double> (left[static_cast<size_t> (i)]) - left[static_cast<size_t> (i - 1)]));
        return worst;
    }

    // How far the largest sample-to-sample step exceeds what the steady settings make and what a
    // sine at the level of the moment can make (the compressor may lag behind a level change,
    // which is no click); 0 or less when every step is accounted for.
    double unexplainedJump (double steadyJump, double allowance) const
    {
        const double sineStep = 2.0 * std::sin (juce::MathConstants<double>::pi * toneHz / rate);
        constexpr int period = 48;
        double worst = -1.0;
        for (int i = switchAt - block; i < total; ++i)
        {
            const double jump = std::abs (static_cast<double> (left[static_cast<size_t> (i)]) - left[static_cast<size_t> (i - 1)]);
            const double local = peak (std::max (0, i - period), std::min (total, i + period));
            const double allowed = std::max (1.05 * steadyJump, 1.1 * sineStep * local) + allowance;
            worst = std::max (worst, jump - allowed);
        }
        return worst;
    }

    double peak (int from, int to) const
    {
        double p = 0.0;
        for (int i = from; i < to; ++i)
            p = std::max (p, std::abs (static_cast<double> (left[static_cast<size_t> (i)])));
        return p;
    }

    double energyAbove15k() const
    {
        HighPass highPass (15000.0, rate);
        double energy = 0.0;
        for (int i = 0; i < total; ++i)
        {
            const double y = highPass.next (left[static_cast<size_t> (i)]);
            if (i >= switchAt - block)
                energy += y * y;
        }
        return energy;
    }
};

class StepChanges : public HostCheck
{
protected:
    // Renders a sine through a fresh instance, -6 dBFS on the left (the channel measured) and
    // 0 dBFS on the right so that the stereo link matters, with some drive so that warmth
    // does; the parameter starts at `from` and, when `to` is given, jumps there at switchAt.
    Render render (const Step& step, double from, std::optional<double> to)
    {
        Render result;
        auto hosted = load (rate, block);
        if (hosted == nullptr)
            return result;
        hosted->set ("Threshold", -12.0);
        hosted->set ("Ratio", 4.0);
        hosted->set ("Drive", 40.0);
        hosted->set (step.name, from);
        hosted->release();
        hosted->prepare (rate, block);

        const int channels = hosted->bufferChannels();
        juce::AudioBuffer<float> buffer (channels, block);
        for (int start = 0; start < total; start += block)
        {
            if (to.has_value() && start == switchAt)
                hosted->set (step.name, *to);
            buffer.clear();
            for (int i = 0; i < block; ++i)
            {
                const auto x = static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * toneHz * (start + i) / rate));
                buffer.setSample (0, i, 0.5f * x);
                buffer.setSample (1, i, x);
            }
            hosted->process (buffer);
            result.left.insert (result.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        return result;
    }
};

TEST_P (StepChanges, EveryContinuousParameterRampsWithoutAClick)
{
    for (const auto& step : steps)
        for (const bool upwards : { true, false })
        {
            const double from = upwards ? step.from : step.to;
            const double to = upwards ? step.to : step.from;
            SCOPED_TRACE (std::string (step.name) + " from " + std::to_string (from) + " to " + std::to_string (to));
            const auto before = render (step, from, std::nullopt);
            const auto after = render (step, to, std::nullopt);
            const auto stepped = render (step, from, to);
            ASSERT_EQ (stepped.left.size(), static_cast<size_t> (total));

            // A ramp spreads the change of level over at least the shortest ramp; a click puts it
            // into one sample.
            const double levelChange = std::abs (after.peak (switchAt, total) - before.peak (switchAt, total));
            const double steadyJump = std::max (before.largestJump(), after.largestJump());
            EXPECT_LE (stepped.unexplainedJump (steadyJump, levelChange / (shortestRampMs * 0.001 * rate) + 1e-4), 0.0)
                << "largest step " << stepped.largestJump() << ", steady " << steadyJump;

            // A click is broadband. Against a ramp-free switch (the two steady renders spliced at the
            // switch) the ramp must take away at least 20 dB of the energy above 15 kHz, unless
            // there is nothing beyond what either setting makes on its own.
            Render rampFree = before;
            std::copy (after.left.begin() + switchAt, after.left.end(), rampFree.left.begin() + switchAt);
            const double steady = std::max (before.energyAbove15k(), after.energyAbove15k());
            const double floor = 1e-10 * 0.125 * (total - switchAt + block);
            const double allowed = std::max ({ 2.0 * steady, 0.01 * rampFree.energyAbove15k(), floor });
            EXPECT_LE (stepped.energyAbove15k(), allowed) << "energy above 15 kHz: stepped " << stepped.energyAbove15k()
                                                          << ", steady " << steady << ", ramp-free " << rampFree.energyAbove15k();
        }
}

KL24_FOR_EACH_FORMAT (Automation);
KL24_FOR_EACH_FORMAT (StepChanges);
} // namespace
} // namespace kl24::stress
