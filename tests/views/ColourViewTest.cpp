// The character page fed by a real processor and its engine, and, where an exact figure is needed,
// by frames and captures made in the test.
#include "PartialRepaint.h"
#include "ViewFixture.h"

#include "editor/character/ColourView.h"

#include "AllocationCounter.h"
#include "RecordingContext.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using tolvane::dynamics::DriveFrame;
using tolvane::dynamics::ScopeCapture;

constexpr double sampleRate = 48000.0;
constexpr int frameSamples = 480; // one 10 ms frame at 48 kHz

class ColourViewTest : public ViewFixture
{
protected:
    std::unique_ptr<ColourView> view;
    juce::AudioBuffer<float> buffer { 2, 4 * frameSamples };
    juce::MidiBuffer midi;
    double phase = 0.0;

    // Synthetic telemetry
    std::int32_t nextIndex = 1;
    std::int32_t generation = 0;

    ColourViewTest()
    {
        processor.prepareToPlay (sampleRate, buffer.getNumSamples());
        view = std::make_unique<ColourView> (processor);
        view->setBounds (0, 0, viewWidth, viewHeight);
    }

    /** Runs the processor over a sine (amplitude 0 for silence) for the given samples, then one display tick. */
    void tick (float amplitude, int samples = 3 * frameSamples, double frequency = 220.0)
    {
        for (int done = 0; done < samples;)
        {
            const int n = std::min (samples - done, buffer.getNumSamples());
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
            for (int i = 0; i < n; ++i)
            {
                const float s = amplitude * static_cast<float> (std::sin (phase));
                phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;
                block.setSample (0, i, s);
                block.setSample (1, i, s);
            }
            processor.processBlock (block, midi);
            done += n;
        }
        view->advance (static_cast<float> (samples / sampleRate));
    }

    void ticks (int count, float amplitude)
    {
        for (int i = 0; i < count; ++i)
            tick (amplitude);
    }

    /** Synthetic frames of a steady clean and difference power, numbered on from the last ones. */
    std::vector<DriveFrame> frames (double clean, double difference, int count)
    {
        std::vector<DriveFrame> made;
        for (int i = 0; i < count; ++i)
            made.push_back ({ clean, difference, nextIndex++, generation });
        return made;
    }

    /** One display tick with synthetic frames (the latest index is the last frame's). */
    void feed (const std::vector<DriveFrame>& made, float dt = 0.2f, const ScopeCapture* capture = nullptr)
    {
        view->advance (dt, made, made.empty() ? nextIndex - 1 : made.back().index, capture);
    }

    /** A steady state whose difference power is the given number of dB relative to the clean power:
        200 frames (the most that are not a backlog), over which the smoothing settles to 1e-7. */
    void steady (double relativeDb, float dt = 0.2f) { feed (frames (0.25, 0.25 * std::pow (10.0, relativeDb / 10.0), 200), dt); }

    static ScopeCapture sineCapture (int length, float amplitude, float differenceFraction)
    {
        ScopeCapture c;
        c.length = length;
        c.triggered = true;
        for (int i = 0; i < length; ++i)
        {
            const float s = amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 2.0 * i / length));
            c.clean[static_cast<std::size_t> (i)] = s;
            // The difference sits where the clean trace crosses zero, so the peak stays the amplitude.
            c.coloured[static_cast<std::size_t> (i)] = s + (i == 0 ? differenceFraction * amplitude : 0.0f);
        }
        return c;
    }
};

TEST_F (ColourViewTest, DriveZeroReadsCleanWithAnEmptyBar)
{
    set ("drive", 0.0f);
    ticks (20, 0.5f);
    EXPECT_TRUE (view->hasSignal());
    EXPECT_EQ (view->amountText(), "CLEAN");
    EXPECT_EQ (view->litSegments(), 0);
    EXPECT_TRUE (view->isWaveShown());
    EXPECT_FLOAT_EQ (view->amountDb(), -60.0f);
}

TEST_F (ColourViewTest, MoreDriveReadsMoreColour)
{
    float previous = -60.0f;
    for (const float drive : { 10.0f, 40.0f, 100.0f })
    {
        set ("drive", drive);
        ticks (20, 0.5f);
        EXPECT_GT (view->amountDb(), previous) << "drive " << drive;
        EXPECT_TRUE (view->amountText().endsWith (" %")) << "drive " << drive;
        EXPECT_GT (view->litSegments(), 0);
        EXPECT_GT (view->shading(), 0.0f);
        previous = view->amountDb();
    }
}

TEST_F (ColourViewTest, BypassReadsBypassedAndClearsTheReadout)
{
    set ("drive", 60.0f);
    ticks (20, 0.5f);
    ASSERT_TRUE (view->amountText().endsWith (" %"));

    set ("bypass", 1.0f);
    ticks (3, 0.5f);
    EXPECT_EQ (view->amountText(), "BYPASSED");
    EXPECT_EQ (view->litSegments(), 0);
    EXPECT_FALSE (view->isWaveShown());
    EXPECT_FALSE (view->hasSignal());
    EXPECT_FLOAT_EQ (view->amountDb(), -60.0f);
    EXPECT_FLOAT_EQ (view->shading(), 0.0f);
    EXPECT_FLOAT_EQ (view->waveScale(), 0.0f);

    set ("bypass", 0.0f);
    ticks (20, 0.5f);
    EXPECT_TRUE (view->amountText().endsWith (" %"));
    EXPECT_TRUE (view->isWaveShown());
}

TEST_F (ColourViewTest, SilenceReadsNoSignalWithinAHundredAndFiftyMilliseconds)
{
    set ("drive", 60.0f);
    ticks (10, 0.5f);
    ASSERT_TRUE (view->hasSignal());

    // The first silent frame still holds the engine's 32 delayed samples of signal.
    for (int frame = 1; frame <= 14; ++frame)
    {
        tick (0.0f, frameSamples);
        ASSERT_TRUE (view->hasSignal()) << frame << " silent frames";
    }
    tick (0.0f, frameSamples);
    tick (0.0f, frameSamples);
    EXPECT_FALSE (view->hasSignal());
    EXPECT_EQ (view->amountText(), "NO SIGNAL");
    EXPECT_EQ (view->litSegments(), 0);
}

TEST_F (ColourViewTest, AHostThatStopsShowsNoSignalThenHidesTheWave)
{
    set ("drive", 60.0f);
    ticks (10, 0.5f);
    ASSERT_TRUE (view->isWaveShown());

    float stopped = 0.0f, noSignalAt = -1.0f, hiddenAt = -1.0f;
    while (stopped < 1.0f)
    {
        view->advance (0.01f);
        stopped += 0.01f;
        if (noSignalAt < 0.0f && ! view->hasSignal())
            noSignalAt = stopped;
        if (hiddenAt < 0.0f && ! view->isWaveShown())
            hiddenAt = stopped;
    }
    EXPECT_GT (noSignalAt, 0.095f);
    EXPECT_LT (noSignalAt, 0.115f);
    EXPECT_EQ (view->amountText(), "NO SIGNAL");
    // 0.3 s after the last capture, which came at most one capture interval (1600 samples) before the stop.
    // The last capture came at most a capture interval, two cycles and a tick before the stop, and
    // one may still have been waiting, taken at the first tick after it.
    EXPECT_GT (hiddenAt, 0.3f - (1600.0f + 436.0f + 1440.0f) / 48000.0f);
    EXPECT_LT (hiddenAt, 0.325f);
}

TEST_F (ColourViewTest, ANewViewStartsFromNothingTheOldOneLeftQueued)
{
    set ("drive", 60.0f);
    ticks (5, 0.5f);
    EXPECT_TRUE (processor.compressor.isHistoryEnabled());
    view.reset();
    EXPECT_FALSE (processor.compressor.isHistoryEnabled());
    EXPECT_FALSE (processor.compressor.isScopeEnabled());

    // Frames and a capture made while a view was open, left behind when it closed.
    processor.compressor.setHistoryEnabled (true);
    processor.compressor.setScopeEnabled (true);
    for (int i = 0; i < 10; ++i)
    {
        juce::AudioBuffer<float> block (2, frameSamples);
        for (int n = 0; n < frameSamples; ++n)
        {
            const float s = 0.5f * std::sin (static_cast<float> (i * frameSamples + n) * 0.03f);
            block.setSample (0, n, s);
            block.setSample (1, n, s);
        }
        processor.processBlock (block, midi);
    }
    ASSERT_TRUE (processor.compressor.isCaptureReady());

    view = std::make_unique<ColourView> (processor);
    EXPECT_TRUE (processor.compressor.isHistoryEnabled());
    EXPECT_TRUE (processor.compressor.isScopeEnabled());
    EXPECT_FALSE (processor.compressor.isCaptureReady());
    view->advance (0.05f);
    EXPECT_FALSE (view->hasSignal());
    EXPECT_FALSE (view->isWaveShown());
    EXPECT_EQ (view->getName(), "Colour view");
}

TEST_F (ColourViewTest, DifferenceTwentyDecibelsDownReadsSixtySevenPercent)
{
    steady (-20.0);
    EXPECT_NEAR (view->amountDb(), -20.0f, 1.0e-4f);
    EXPECT_EQ (view->amountText(), "67 %");  // 40 / 60 x 100
    EXPECT_EQ (view->litSegments(), 27);     // 40 x 40 / 60 = 26.7 segments
}

TEST_F (ColourViewTest, AmountScaleEnds)
{
    struct Case
    {
        double relativeDb;
        const char* text;
        int segments;
    };
    const Case cases[] {
        { 0.0, "100 %", 40 },
        { 12.0, "120 %", 40 },
        { 30.0, "120 %", 40 },  // clamped at +12 dB
        { -30.75, "49 %", 20 }, // 48.75 %; 19.5 segments
        { -56.0, "7 %", 3 },    // 4 / 60 x 100 = 6.7; 40 x 4 / 60 = 2.7
    };
    for (const auto& c : cases)
    {
        steady (c.relativeDb);
        EXPECT_EQ (view->amountText(), c.text) << c.relativeDb;
        EXPECT_EQ (view->litSegments(), c.segments) << c.relativeDb;
    }
}

TEST_F (ColourViewTest, TheCleanFloorHasHysteresis)
{
    struct Step
    {
        double relativeDb;
        const char* text;
    };
    const Step steps[] {
        { -80.0, "CLEAN" },
        { -58.0, "CLEAN" },   // wandering between -59 and -58 dB stays clean
        { -59.0, "CLEAN" },
        { -57.0, "CLEAN" },   // the floor is left only above -57 dB
        { -56.5, "6 %" },
        { -59.0, "2 %" },     // once left, 'CLEAN' comes back only at -59.5 dB or below
        { -59.4, "1 %" },
        { -59.5, "CLEAN" },
        { -58.0, "CLEAN" },
    };
    for (const auto& s : steps)
    {
        steady (s.relativeDb);
        EXPECT_EQ (view->amountText(), s.text) << s.relativeDb << " dB";
    }
}

TEST_F (ColourViewTest, TheTextRefreshesEightTimesASecondAndTheBarEveryTick)
{
    steady (-30.0);
    ASSERT_EQ (view->amountText(), "50 %");
    steady (-12.0, 0.05f);
    EXPECT_EQ (view->amountText(), "50 %");
    EXPECT_EQ (view->litSegments(), 32); // 40 x 48 / 60
    steady (-12.0, 0.05f);
    EXPECT_EQ (view->amountText(), "50 %");
    steady (-12.0, 0.05f); // 0.15 s since the last refresh
    EXPECT_EQ (view->amountText(), "80 %");
}

TEST_F (ColourViewTest, GenerationChangesAndGapsRestartTheReadout)
{
    struct Case
    {
        const char* what;
        std::int32_t generationStep;
        std::int32_t indexSkip;
        bool restarts;
    };
    // Without a restart, one colourless frame only lowers the difference power by the smoothing factor.
    const double continued = -20.0 + 10.0 * std::log10 (1.0 - (1.0 - std::exp (-1.0 / 12.0)));
    const auto continuedText = juce::String (juce::roundToInt ((continued + 60.0) / 60.0 * 100.0)) + " %";
    const Case cases[] {
        { "next frame, same generation", 0, 0, false },
        { "new generation", 1, 0, true },
        { "a frame missing", 0, 1, true },
        { "new generation, numbering starts again", 5, -100, true },
    };
    for (const auto& c : cases)
    {
        steady (-20.0);
        ASSERT_EQ (view->amountText(), "67 %");
        generation += c.generationStep;
        nextIndex = std::max (1, nextIndex + c.indexSkip);
        // One frame of clean signal without colour: after a restart it is all the readout knows.
        feed (frames (0.25, 0.0, 1));
        EXPECT_EQ (view->amountText(), c.restarts ? juce::String ("CLEAN") : continuedText) << c.what;
        EXPECT_TRUE (view->hasSignal()) << c.what;
    }
}

TEST_F (ColourViewTest, FramesFarBehindTheNewestAreIgnored)
{
    steady (-20.0);
    // A backlog: frames 201 and more behind the newest index change nothing.
    const std::int32_t newest = nextIndex - 1 + 500;
    std::vector<DriveFrame> backlog;
    for (std::int32_t i = 0; i < 250; ++i)
        backlog.push_back ({ 0.0, 0.0, nextIndex + i, generation });
    view->advance (0.01f, backlog, newest, nullptr);
    EXPECT_EQ (view->amountText(), "67 %");
    EXPECT_TRUE (view->hasSignal());
}

TEST_F (ColourViewTest, ShadingTargetIsTheDifferenceAgainstOnePercentOfThePeak)
{
    struct Case
    {
        float fraction; // largest difference as a fraction of the peak
        float shade;
    };
    const Case cases[] { { 0.0f, 0.0f }, { 0.0025f, 0.25f }, { 0.005f, 0.5f }, { 0.01f, 1.0f }, { 0.2f, 1.0f } };
    for (const auto& c : cases)
    {
        view = std::make_unique<ColourView> (processor); // a fresh view: 10 s since the last capture
        const auto capture = sineCapture (200, 0.5f, c.fraction);
        feed (frames (0.125, 0.0, 1), 0.03f, &capture);
        // The first capture after 10 s settles the shading at its target.
        EXPECT_NEAR (view->shading(), c.shade, 1.0e-3f) << c.fraction;
        EXPECT_TRUE (view->isWaveShown());
        EXPECT_NEAR (view->waveScale(), 0.5f, 1.0e-3f);
    }
}

TEST_F (ColourViewTest, ShortCapturesAndNonFiniteTelemetryAreHarmless)
{
    auto one = sineCapture (1, 0.5f, 0.0f);
    feed (frames (0.25, 0.01, 20), 0.05f, &one);
    EXPECT_FALSE (view->isWaveShown());

    auto broken = sineCapture (300, 0.5f, 0.1f);
    broken.clean[3] = std::numeric_limits<float>::quiet_NaN();
    broken.coloured[7] = std::numeric_limits<float>::infinity();
    broken.length = 100000; // more than the buffers hold
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    feed ({ { nan, 0.01, nextIndex, generation }, { 0.25, inf, nextIndex + 1, generation }, { -1.0, -1.0, nextIndex + 2, generation } },
          0.05f, &broken);
    nextIndex += 3;
    EXPECT_TRUE (std::isfinite (view->amountDb()));
    EXPECT_TRUE (std::isfinite (view->shading()));
    EXPECT_TRUE (std::isfinite (view->waveScale()));
    EXPECT_LE (view->lastCapture().length, static_cast<std::int32_t> (view->lastCapture().clean.size()));

    view->advance (std::numeric_limits<float>::quiet_NaN());
    view->advance (-3.0f);
    view->advance (1.0e30f);
    EXPECT_TRUE (std::isfinite (view->amountDb()));

    RecordingContext context;
    juce::Graphics g (context);
    view->paint (g);
}

TEST_F (ColourViewTest, TheAmountRowHasItsOwnTip)
{
    const auto page = ColourView::tooltipAt (105);
    const auto amount = ColourView::tooltipAt (106);
    EXPECT_TRUE (page.startsWith ("Character:"));
    EXPECT_TRUE (amount.startsWith ("Amount:"));
    EXPECT_EQ (ColourView::tooltipAt (0), page);
    EXPECT_EQ (ColourView::tooltipAt (130), amount);
}

TEST_F (ColourViewTest, AdvanceAndPaintAllocateNothingOnceRunning)
{
    set ("drive", 50.0f);
    set ("warmth", 40.0f);
    RecordingContext context;
    context.recording = false;
    juce::Graphics g (context);

    // Warm up: the first capture and paint size the view's buffers and paths.
    for (int i = 0; i < 10; ++i)
    {
        tick (0.5f);
        view->paint (g);
    }

    std::size_t allocations = 0;
    int captured = 0;
    for (int i = 0; i < 30; ++i)
    {
        for (int done = 0; done < 1600; done += 400)
        {
            juce::AudioBuffer<float> block (2, 400);
            for (int n = 0; n < 400; ++n)
            {
                const float s = 0.5f * static_cast<float> (std::sin (phase));
                phase += juce::MathConstants<double>::twoPi * 220.0 / sampleRate;
                block.setSample (0, n, s);
                block.setSample (1, n, s);
            }
            processor.processBlock (block, midi);
        }
        captured += processor.compressor.isCaptureReady() ? 1 : 0;
        AllocationScope scope;
        view->advance (1.0f / 30.0f);
        view->paint (g);
        allocations += scope.count();
    }
    EXPECT_GT (captured, 10); // captures were taken inside the counted stretch
    EXPECT_TRUE (view->isWaveShown());
    EXPECT_EQ (allocations, 0u);
}
TEST_F (ColourViewTest, ThePictureChangesOnlyWithWhatItShows)
{
    EXPECT_TRUE (view->takePictureChange()) << "the first look";
    feed ({}, 0.2f);
    view->takePictureChange();

    // Silence and no captures: after the page has settled, nothing moves.
    for (int i = 0; i < 10; ++i)
        feed ({}, 1.0f / 30.0f);
    view->takePictureChange();
    feed ({}, 1.0f / 30.0f);
    EXPECT_FALSE (view->takePictureChange()) << "a still page";

    const auto capture = sineCapture (200, 0.5f, 0.01f);
    feed (frames (0.125, 0.0, 1), 1.0f / 30.0f, &capture);
    EXPECT_TRUE (view->takePictureChange()) << "a new capture";
    EXPECT_FALSE (view->takePictureChange()) << "taken once";

    const auto another = sineCapture (200, 0.25f, 0.01f);
    feed (frames (0.125, 0.0, 1), 1.0f / 30.0f, &another);
    EXPECT_TRUE (view->takePictureChange()) << "another wave";

    // Silent captures after the wave has faded draw nothing new.
    const auto silent = sineCapture (200, 0.0f, 0.0f);
    for (int i = 0; i < 400; ++i)
        feed (frames (0.0, 0.0, 1), 1.0f / 30.0f, &silent);
    view->takePictureChange();
    feed (frames (0.0, 0.0, 1), 1.0f / 30.0f, &silent);
    EXPECT_FALSE (view->takePictureChange()) << "silence";

    set ("drive", 30.0f);
    feed ({}, 1.0f / 30.0f);
    EXPECT_TRUE (view->takePictureChange()) << "the transfer curve follows the drive";
    set ("warmth", 60.0f);
    feed ({}, 1.0f / 30.0f);
    EXPECT_TRUE (view->takePictureChange()) << "and the warmth";

    set ("bypass", 1.0f);
    feed ({}, 1.0f / 30.0f);
    EXPECT_TRUE (view->takePictureChange()) << "bypassed";
}
// While audio plays, a new wave redraws the wave display, not the page; whatever changed, repainting
// only the parts the view reports gives the picture a whole paint gives.
TEST_F (ColourViewTest, OnlyThePartsThatChangedAreRepaintedAndThatMatchesAWholePaint)
{
    const auto paint = [this] (juce::Graphics& g) { view->paint (g); };
    const auto whole = [&] { return kl24::test::paintWhole (viewWidth, viewHeight, paint); };

    set ("drive", 40.0f);
    EXPECT_EQ (view->takeChangedAreas().getBounds(), view->getLocalBounds()) << "the first look sees everything";
    ticks (30, 0.5f);
    view->takeChangedAreas();
    auto kept = whole();

    struct Step
    {
        const char* what;
        std::function<void()> act;
        int largest; // the most pixels that may change
    };
    const int wholeView = viewWidth * viewHeight;
    const Step steps[] {
        { "a steady sine", [&] { tick (0.5f); }, wholeView / 2 },
        { "another wave", [&] { tick (0.5f, 3 * frameSamples, 330.0); }, wholeView / 2 },
        { "a louder one", [&] { ticks (4, 0.9f); }, wholeView },
        { "the drive", [&] { set ("drive", 80.0f); tick (0.9f); }, wholeView },
        { "silence", [&] { ticks (60, 0.0f); }, wholeView },
        { "bypassed", [&] { set ("bypass", 1.0f); tick (0.5f); }, wholeView },
    };
    for (const auto& step : steps)
    {
        step.act();
        const auto changed = view->takeChangedAreas();
        EXPECT_LE (kl24::test::totalArea (changed), step.largest) << step.what;

        kl24::test::repaintParts (kept, changed, paint);
        EXPECT_EQ (kl24::test::differingPixels (kept, whole()), 0) << step.what;
    }
}
} // namespace
