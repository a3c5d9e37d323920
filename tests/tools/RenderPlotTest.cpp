// The gain-reduction plot: its time axis and the band it draws for a long file.
#include "RenderToolFixture.h"
#include "GainPlot.h"

namespace
{
using kl24::render::test::RenderTool;
using kl24::render::test::ToolRun;

TEST (GainPlotTimeAxis, TicksFallOnRoundTimesInTheUnitsOfTheFilesLength)
{
    struct Case
    {
        double totalSeconds;
        double step;
        double tick;
        const char* label;
    };
    const Case cases[] = {
        { 0.05, 0.005, 0.035, "0.035 s" },
        { 1.0, 0.1, 0.3, "0.3 s" },
        { 8.0, 1.0, 3.0, "3 s" },
        { 10.0, 1.0, 10.0, "10 s" },
        { 45.0, 5.0, 40.0, "40 s" },
        { 59.0, 10.0, 50.0, "50 s" },
        { 90.0, 10.0, 70.0, "1:10" },
        { 600.0, 60.0, 540.0, "9:00" },
        { 601.0, 120.0, 600.0, "10:00" },
        { 2700.0, 300.0, 2700.0, "45:00" },
        { 3600.0, 600.0, 3000.0, "0:50:00" },
        { 5400.0, 600.0, 4200.0, "1:10:00" },
        { 7200.0, 900.0, 6300.0, "1:45:00" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.totalSeconds);
        EXPECT_DOUBLE_EQ (kl24::render::timeTickStep (c.totalSeconds), c.step);
        EXPECT_LE (c.totalSeconds / c.step, 10.0);
        EXPECT_GE (c.totalSeconds / c.step, 4.0) << "enough ticks to read the time off";
        EXPECT_EQ (kl24::render::timeTickLabel (c.tick, c.step, c.totalSeconds), c.label);
    }
}

TEST_F (RenderTool, ALongFilesPlotShowsTheSpreadOfEachPixelColumn)
{
    // Two minutes that pump at 4 Hz: each pixel column spans many pumps, so the gain reduction
    // must show as a band the height of the pumping, at 1x and 2x.
    const double rate = 8000.0;
    const int length = 120 * 8000;
    const auto input = folder.getChildFile ("pumping.wav");
    {
        juce::AudioBuffer<float> audio (1, length);
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            audio.setSample (0, i, static_cast<float> ((std::sin (2.0 * juce::MathConstants<double>::pi * 4.0 * t) > 0.0 ? 0.9 : 0.02)
                                                       * std::sin (2.0 * juce::MathConstants<double>::pi * 200.0 * t)));
        }
        auto stream = std::make_unique<juce::FileOutputStream> (input);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, length);
    }
    for (const int scale : { 1, 2 })
    {
        SCOPED_TRACE (scale);
        const auto plot = folder.getChildFile ("gr" + juce::String (scale) + ".png");
        const auto result = run ({ input.getFullPathName(), "--set", "threshold=-30", "--set", "ratio=8", "--set", "attack=1", "--set", "release=20",
                                   "--gr-plot", plot.getFullPathName(), "--gr-plot-scale", juce::String (scale) });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto image = juce::ImageFileFormat::loadFrom (plot);
        ASSERT_EQ (image.getWidth(), 1400 * scale);
        ASSERT_EQ (image.getHeight(), 700 * scale);

        // In the middle of the gain panel (logical x 700, y 420 to 600) count the rows the trace colours.
        int painted = 0;
        for (int y = 420 * scale; y < 600 * scale; ++y)
        {
            const auto pixel = image.getPixelAt (700 * scale, y);
            painted += (pixel.getRed() > pixel.getBlue() + 30) ? 1 : 0;
        }
        EXPECT_GT (painted, 40 * scale) << "a band, not a line";
    }
}
} // namespace
