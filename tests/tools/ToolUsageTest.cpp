// Every command-line tool answers --help with its usage and refuses an option it does not know,
// without writing anything where it was run: an option taken for an output name once left a
// 24 MB file called "--help" in a working tree.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
struct Tool
{
    const char* name;
    const char* path;
};

void PrintTo (const Tool& tool, std::ostream* out) { *out << tool.name; }

const Tool tools[] = {
    { "kl24-gallery", KL24_GALLERY_TOOL },
    { "kl24-render", KL24_RENDER_TOOL },
    { "kl24-snapshot", KL24_SNAPSHOT_TOOL },
    { "kl24-artwork", KL24_ARTWORK_TOOL },
    { "kl24-host-presets", KL24_HOST_PRESETS_TOOL },
    { "kl24-studio-compressor", KL24_STANDALONE_APP },
#ifdef KL24_ENGINE_SCENARIOS_TOOL
    { "kl24_engine_scenarios", KL24_ENGINE_SCENARIOS_TOOL },
#endif
};

class ToolUsage : public ::testing::TestWithParam<Tool>
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    /** Runs the tool with one argument in an empty working folder; returns the exit code. */
    int run (const juce::String& argument, juce::String& output)
    {
        const auto command = "cd " + folder.getFullPathName().quoted ('\'') + " && exec "
                             + juce::String (GetParam().path).quoted ('\'') + " " + argument.quoted ('\'');
        juce::ChildProcess process;
        if (! process.start (juce::StringArray { "/bin/sh", "-c", command },
                             juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return -1;
        output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return static_cast<int> (process.getExitCode());
    }

    int filesLeft() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("kl24-tool-usage-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};

TEST_P (ToolUsage, HelpPrintsTheUsageAndWritesNothing)
{
    for (const char* help : { "--help", "-h" })
    {
        juce::String output;
        EXPECT_EQ (run (help, output), 0) << help << ": " << output;
        EXPECT_TRUE (output.containsIgnoreCase ("usage")) << help << ": " << output;
        EXPECT_EQ (filesLeft(), 0) << help;
    }
}

TEST_P (ToolUsage, AnUnknownOptionIsRefusedAndWritesNothing)
{
    juce::String output;
    EXPECT_NE (run ("--no-such-option", output), 0) << output;
    EXPECT_TRUE (output.containsIgnoreCase ("usage")) << output;
    EXPECT_EQ (filesLeft(), 0);
}

INSTANTIATE_TEST_SUITE_P (Tools, ToolUsage, ::testing::ValuesIn (tools),
                          [] (const auto& tool)
                          {
                              auto name = juce::String (tool.param.name).replaceCharacter ('-', '_');
                              return name.toStdString();
                          });
} // namespace
