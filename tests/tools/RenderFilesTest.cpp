// How kl24-render treats the files and folders it writes into, and what it says when it cannot.
#include "RenderToolFixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using kl24::render::test::RenderTool;
using kl24::render::test::ToolRun;

// What the user did wrong or what the system refused, each said with its reason and the way out.
TEST_F (RenderTool, RefusalsSayWhyAndWhatToDo)
{
    // The 48000-frame stereo input is large enough for its rendered output to overrun the file
    // size limit in the ulimit case. The second, shorter input only supplies a second file for the
    // several-input cases.
    const auto input = writeWav ("in.wav", 48000.0, 2, 48000);
    const auto other = writeWav ("other.wav", 48000.0, 2, 4800);
    const auto protectedOutput = folder.getChildFile ("protected.wav");
    ASSERT_TRUE (protectedOutput.replaceWithText ("keep me"));
    // The protected file is read-only for everyone, so writing over it without --force must be
    // refused. Every case afterwards checks that its text is still intact.
    ASSERT_EQ (chmod (protectedOutput.getFullPathName().toRawUTF8(), 0444), 0);
    // No case may leave this path behind. The refusals must never create it, and the size-limited
    // case must remove whatever it had already written.
    const auto out = folder.getChildFile ("out.wav").getFullPathName();
    const auto tool = juce::String (KL24_RENDER_TOOL);

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        juce::StringArray messages;
        const char* limitBlocks = nullptr; // run under "ulimit -f" with this many 512-byte blocks
    };
    // Going by these cases, exit code 1 is used for what the system refused (permissions, a
    // missing folder, the size limit) and 2 for a request the tool cannot carry out. The --version
    // call is the only one expected to succeed.
    const Case cases[] = {
        { { input.getFullPathName(), "-o", protectedOutput.getFullPathName() }, 1,
          { "The output " + protectedOutput.getFullPathName() + " is write-protected (mode 0444)", "Give --force to replace it" } },
        { { input.getFullPathName(), "-o", folder.getChildFile ("missing/out.wav").getFullPathName() }, 1,
          { "The output folder " + folder.getChildFile ("missing").getFullPathName() + " does not exist; make it first" } },
        { { input.getFullPathName(), "-o", folder.getFullPathName() + "/takes" }, 2,
          { "The output takes has no extension; it writes .wav, .flac, .aif and .aiff" } },
        { { input.getFullPathName(), "-o", out }, 1, { "Could not write " + out + ": File too large: raise the file size limit" }, "40" },
        { { input.getFullPathName(), other.getFullPathName() }, 2, { "Several inputs are rendered into a folder: give one with -o FOLDER/" } },
        { { input.getFullPathName(), "-o", folder.getChildFile ("out.mp3").getFullPathName() }, 2,
          { "kl24-render cannot write .mp3 files; it writes .wav, .flac, .aif and .aiff" } },
        { { input.getFullPathName(), "-o", folder.getChildFile ("out").getFullPathName() + ".flac", "--bits", "32f" }, 2,
          { "--bits 32f cannot be written as FLAC; FLAC files take 16 or 24." } },
        { { input.getFullPathName(), "-o", out, "--bits", "12" }, 2, { "WAV files take 16, 24 or 32f" } },
        { { input.getFullPathName(), "--bits", "16" }, 2, { "--bits applies to an output file" } },
        { { input.getFullPathName(), other.getFullPathName(), "-o", folder.getChildFile ("batch").getFullPathName(), "-t", "ogg" }, 2,
          { "--type ogg: kl24-render cannot write .ogg files" } },
        { { input.getFullPathName(), "--preset", "Bus Glu", "-o", out }, 2,
          { "No preset named \"Bus Glu\"; the nearest are \"Drums/Bus Glue\"", "kl24-render --list-presets lists them all." } },
        { { "--version" }, 0, { "kl24-render " JucePlugin_VersionString "\n" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        ToolRun result;
        if (c.limitBlocks != nullptr)
        {
            // The shell sets the limit for itself, then exec replaces it with the tool, which gets
            // the tool path as $0 and the case's arguments as $@, so the exit code and output are
            // the tool's own. With 40 blocks the limit is 40 × 512 = 20480 bytes, far below the
            // 48000 × 2 × 4 = 384000 data bytes of a 32-bit float stereo WAV, so the write fails
            // with the system's reason.
            auto arguments = juce::StringArray { "/bin/sh", "-c", juce::String ("ulimit -f ") + c.limitBlocks + "; exec \"$0\" \"$@\"", tool };
            arguments.addArray (c.arguments);
            juce::ChildProcess process;
            ASSERT_TRUE (process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
            result.output = process.readAllProcessOutput();
            process.waitForProcessToFinish (60000);
            result.exitCode = (int) process.getExitCode();
        }
        else
            result = run (c.arguments);
        // The tool's whole output goes into each failure message, so a wrong exit code shows what
        // the tool printed.
        EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
        for (const auto& message : c.messages)
            EXPECT_TRUE (result.output.contains (message)) << result.output;
        // Checked after every case, including --version, which was given no output at all.
        EXPECT_FALSE (juce::File (out).exists());
        EXPECT_EQ (protectedOutput.loadFileAsString(), "keep me");
        // The search is recursive with the pattern *.tmp*, so an intermediate file left anywhere
        // under the test folder fails the case.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, true, "*.tmp*").size(), 0) << "no temporary left behind";
    }
}

TEST_F (RenderTool, AReplacedOutputKeepsItsModeAndAProtectedOneNeedsForce)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 4800);
    const auto output = folder.getChildFile ("out.wav");
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits. If stat fails, info stays zeroed and the mode reads as 0.
    const auto mode = [&] { struct stat info {}; stat (output.getFullPathName().toRawUTF8(), &info); return info.st_mode & 07777; };

    struct Case
    {
        mode_t before;
        bool force;
    };
    // The writable modes 0640 and 0600 are replaced without --force, and read-only 0444 needs it.
    // The 0664 case checks that --force does not reset a writable mode either.
    for (const auto& c : { Case { 0640, false }, Case { 0600, false }, Case { 0444, true }, Case { 0664, true } })
    {
        SCOPED_TRACE (juce::String::formatted ("mode %o, force %d", (unsigned) c.before, (int) c.force));
        // An earlier case can leave the file at 0444, so it is made writable again before the
        // earlier take is written into it.
        output.setReadOnly (false);
        ASSERT_TRUE (output.replaceWithText ("an earlier take"));
        ASSERT_EQ (chmod (output.getFullPathName().toRawUTF8(), c.before), 0);
        auto arguments = juce::StringArray { input.getFullPathName(), "-o", output.getFullPathName() };
        if (c.force)
            arguments.add ("--force");
        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // The replaced file must keep exactly the mode the old one had, whatever mode a newly
        // created file would get.
        EXPECT_EQ (mode(), c.before);
        // read() only yields a reader for a file it can parse as WAV, so a non-null result shows
        // the text was replaced by audio.
        ASSERT_NE (read (output), nullptr) << "the render replaced the file";
    }
}

// A folder without write permission refuses the file; root, who may write anywhere, runs the
// tool as nobody for this.
TEST_F (RenderTool, AFolderWithoutWritePermissionIsNamedWithTheSystemsReason)
{
    const auto input = writeWav ("in.wav", 48000.0, 2, 4800);
    const auto locked = folder.getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory());
    // With 0555 nobody, owner included, may create files in the folder; root ignores this, hence
    // the branch below.
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);
    // The parent folder and the input are opened up so that, under another user, only the locked
    // folder refuses access and the message names it.
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ (chmod (input.getFullPathName().toRawUTF8(), 0644), 0);
    juce::StringArray arguments { KL24_RENDER_TOOL, input.getFullPathName(), "-o", locked.getChildFile ("out.wav").getFullPathName() };
    // Root bypasses permission bits, so the write would succeed. setpriv changes the real and
    // effective user and group ids and clears supplementary groups before it runs the tool.
    if (geteuid() == 0)
    {
        if (! juce::File ("/usr/bin/setpriv").existsAsFile())
            GTEST_SKIP() << "root may write into any folder, and setpriv is not there to drop that";
        juce::StringArray asNobody { "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" };
        asNobody.addArray (arguments);
        arguments = asNobody;
    }
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    // Write permission is restored so that TearDown can delete the folder.
    chmod (locked.getFullPathName().toRawUTF8(), 0755);
    // getExitCode returns an unsigned value, hence 1u.
    EXPECT_EQ (process.getExitCode(), 1u) << output;
    EXPECT_TRUE (output.contains ("Could not write " + locked.getChildFile ("out.wav").getFullPathName()
                                  + ": Permission denied: check the permissions")) << output;
    // Neither the output nor any partial or temporary file may appear in the locked folder.
    EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (RenderTool, BatchLinesCarryFileNamesAsTheFileSystemHasThem)
{
    // Two names are given as UTF-8 byte sequences beside a plain ASCII one; the batch lines must
    // print each exactly as it was created.
    const juce::StringArray names { juce::String::fromUTF8 ("caf\xc3\xa9.wav"), juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac.wav"), "plain.wav" };
    juce::StringArray arguments;
    for (const auto& name : names)
        arguments.add (writeWav (name, 48000.0, 1, 4800).getFullPathName());
    const auto into = folder.getChildFile ("rendered");
    // Several inputs with -o naming a folder select batch mode, and -t picks the format. The test
    // itself never creates the folder 'rendered'.
    arguments.addArray ({ "-o", into.getFullPathName(), "-t", "flac" });
    const auto result = run (arguments);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    for (const auto& name : names)
    {
        // upToLastOccurrenceOf cuts at the last dot, so plain.wav maps to rendered/plain.flac.
        const auto flac = into.getChildFile (name.upToLastOccurrenceOf (".", false, false) + ".flac");
        // Each batch line must pair the input name with the full output path, then three spaces
        // and the start of its peak report.
        EXPECT_TRUE (result.output.contains (name + " -> " + flac.getFullPathName() + "   peak")) << result.output;
        EXPECT_TRUE (flac.existsAsFile());
    }
}
} // namespace
