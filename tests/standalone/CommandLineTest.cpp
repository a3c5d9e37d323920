// The application run as a user runs it: from a shell, in an empty folder, with a private home.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
// The status stays -1 when the process cannot start or does not finish within 30 seconds.
struct Outcome
{
    int status = -1;
    juce::String output;
};

class Application : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (home.createDirectory()); }
    void TearDown() override { home.deleteRecursively(); }

    /** Runs the application with arguments and an environment change ("env" arguments) in its
        private home; stdout and stderr together. */
    Outcome run (const juce::String& environment, const juce::String& arguments)
    {
        // cd puts any file the application writes by relative path into the private home, where
        // filesLeft sees it. exec makes the exit status the application's own. env takes the
        // environment text first, so "-u DISPLAY" unsets the variable and "DISPLAY=" empties it.
        // JACK_NO_START_SERVER=1 stops JACK from starting a server. The paths are quoted but the
        // arguments are not, so "--version --bogus" reaches the application as two words.
        const auto command = "cd " + home.getFullPathName().quoted ('\'') + " && exec env " + environment + " HOME=" + home.getFullPathName().quoted ('\'')
                             + " JACK_NO_START_SERVER=1 " + juce::String (KL24_STANDALONE_APP).quoted ('\'') + " " + arguments;
        juce::ChildProcess process;
        Outcome result;
        if (! process.start (juce::StringArray { "/bin/sh", "-c", command },
                             juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return result;
        // Output is read to its end before the wait, and the wait is bounded at 30000 ms. A run
        // that hangs is killed and keeps status -1.
        result.output = process.readAllProcessOutput();
        if (process.waitForProcessToFinish (30000))
            result.status = static_cast<int> (process.getExitCode());
        else
            process.kill();
        return result;
    }

    int filesLeft() const { return home.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"); }

    // A random 64-bit suffix gives each fixture a home of its own.
    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("kl24-application-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};

TEST_F (Application, VersionPrintsTheProgramAndItsVersion)
{
    for (const char* option : { "--version", "-V" })
    {
        const auto result = run ({}, option);
        EXPECT_EQ (result.status, 0) << option;
        // The version macro is a string literal, joined to the expected line at compile time.
        EXPECT_EQ (result.output, "kl24-studio-compressor " JucePlugin_VersionString "\n") << option;
    }
}

TEST_F (Application, AnythingElseOnTheCommandLineIsRefusedWithTheUsage)
{
    // Refused before a window could open: a display that does not exist changes nothing.
    for (const char* arguments : { "--bogus", "-x", "session.xml", "--version --bogus", "-- --help" })
    {
        SCOPED_TRACE (arguments);
        // Usage errors end with status 2. "-- --help" is refused too, so "--" does not end the
        // options.
        const auto result = run ("DISPLAY=:999", arguments);
        EXPECT_EQ (result.status, 2);
        EXPECT_TRUE (result.output.startsWith ("kl24-studio-compressor: ")) << result.output;
        EXPECT_TRUE (result.output.contains ("Usage: kl24-studio-compressor")) << result.output;
        EXPECT_TRUE (result.output.contains ("--help")) << result.output;
        EXPECT_EQ (filesLeft(), 0);
    }
}

TEST_F (Application, WithoutADisplayItSaysSoOnOneLineAndEndsWithStatus1)
{
    struct Case
    {
        const char* environment;
        const char* names;
    };
    // An unset, an empty and an unreachable display all end with status 1, and the message names
    // the cause or the display.
    for (const auto& c : { Case { "-u DISPLAY", "DISPLAY is not set" }, Case { "DISPLAY=", "DISPLAY is not set" },
                           Case { "DISPLAY=:999", ":999" } })
    {
        SCOPED_TRACE (c.environment);
        const auto result = run (c.environment, {});
        EXPECT_EQ (result.status, 1);
        // trimEnd before splitting, so the trailing newline does not count as a second line.
        EXPECT_EQ (juce::StringArray::fromLines (result.output.trimEnd()).size(), 1) << result.output;
        EXPECT_TRUE (result.output.startsWith ("kl24-studio-compressor: ")) << result.output;
        EXPECT_TRUE (result.output.contains (c.names)) << result.output;
        EXPECT_TRUE (result.output.endsWith ("\n")) << result.output;
    }
}
} // namespace
