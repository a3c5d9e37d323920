// Runs the built kl24-snapshot as a user would and looks at its pictures.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class SnapshotTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        // The tool keeps its settings and knob cache under the home folder: keep it away from the real one.
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }
    void TearDown() override { folder.deleteRecursively(); }

    /** Runs the tool with these options into the test's folder; returns its exit code. */
    int run (const juce::StringArray& options, juce::String& output)
    {
        juce::ChildProcess process;
        auto arguments = options;
        arguments.insert (0, KL24_SNAPSHOT_TOOL);
        arguments.add (folder.getFullPathName());
        if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return -1;
        output = process.readAllProcessOutput();
        if (! process.waitForProcessToFinish (120000))
            return -1;
        return (int) process.getExitCode();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kl24-snapshot-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};

// The detector dot and its drop line are the only accent-blue ink of the DYNAMICS page; they show
// only while the meters are fresh, as does the gain reduction beside the title.
int detectorPixels (const juce::Image& image, float scale)
{
    const auto screen = juce::Rectangle<int> (399, 19, 357, 178).toFloat() * scale;
    int count = 0;
    for (int y = (int) screen.getY(); y < (int) screen.getBottom(); ++y)
        for (int x = (int) screen.getX(); x < (int) screen.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            count += p.getRed() < 70 && p.getGreen() < 130 && p.getBlue() - p.getRed() > 100 ? 1 : 0;
        }
    return count;
}

TEST_F (SnapshotTool, EveryScaleOfTheDynamicsPageIsShotWithFreshMeters)
{
    juce::ChildProcess process;
    const juce::StringArray arguments { KL24_SNAPSHOT_TOOL, "--page", "dynamics", "--set", "threshold=-30", "--seconds", "1",
                                        "--scale", "100", "--scale", "200", folder.getFullPathName() };
    ASSERT_TRUE (process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (120000));
    ASSERT_EQ (process.getExitCode(), 0u) << output;

    for (const int percent : { 100, 200 })
    {
        const auto file = folder.getChildFile ("dynamics-" + juce::String (percent) + ".png");
        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid()) << file.getFullPathName();
        const float scale = (float) percent / 100.0f;
        EXPECT_GE (detectorPixels (image, scale), (int) (4.0f * scale * scale)) << "no detector dot at " << percent << " %";
    }
}
// Where the VU needle is: the mean x of the dark pixels right of the reference label, above the
// bar, that one picture has and the other lacks (the scale's own ink is in both).
float needleX (const juce::Image& picture, const juce::Image& other)
{
    const auto dark = [] (juce::Colour c) { return c.getRed() < 90 && c.getGreen() < 100 && c.getBlue() < 120; };
    double sum = 0.0;
    int count = 0;
    for (int y = 40; y < 140; ++y)
        for (int x = 530; x < 760; ++x)
            if (dark (picture.getPixelAt (x, y)) && ! dark (other.getPixelAt (x, y)))
            {
                sum += x;
                ++count;
            }
    return count >= 10 ? (float) (sum / count) : -1.0f;
}

TEST_F (SnapshotTool, TheVuReferenceSetsWhereTheNeedleReads)
{
    // The loop through this preset reads far above 0 VU against -18 dBFS; against -8 dBFS, 10 dB
    // lower on the scale, the needle stands well left of where it stood.
    juce::String output;
    const juce::StringArray common { "--page", "meter", "--scale", "100", "--preset", "Drums/Bus Glue", "--seconds", "3" };
    auto hot = common;
    hot.addArray ({ "--vu-reference", "-8" });
    ASSERT_EQ (run (hot, output), 0) << output;
    ASSERT_TRUE (folder.getChildFile ("meter-100.png").moveFileTo (folder.getChildFile ("reference-8.png")));
    ASSERT_EQ (run (common, output), 0) << output;

    const auto atMinus8 = juce::ImageFileFormat::loadFrom (folder.getChildFile ("reference-8.png"));
    const auto atDefault = juce::ImageFileFormat::loadFrom (folder.getChildFile ("meter-100.png"));
    ASSERT_TRUE (atMinus8.isValid() && atDefault.isValid());
    const float left = needleX (atMinus8, atDefault), right = needleX (atDefault, atMinus8);
    ASSERT_GT (left, 0.0f) << "no needle found against -8 dBFS";
    ASSERT_GT (right, 0.0f) << "no needle found against the default reference";
    EXPECT_LT (left, right - 40.0f);
}

TEST_F (SnapshotTool, AVuReferenceTheMeterDoesNotOfferIsRefused)
{
    for (const char* value : { "-12", "-18x", "" })
    {
        juce::String output;
        EXPECT_EQ (run ({ "--page", "meter", "--scale", "100", "--vu-reference", value }, output), 2) << value;
        EXPECT_TRUE (output.contains ("--vu-reference")) << output;
        EXPECT_FALSE (folder.getChildFile ("meter-100.png").exists()) << value;
    }
}
} // namespace
