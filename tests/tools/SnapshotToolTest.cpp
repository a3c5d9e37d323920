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
} // namespace
