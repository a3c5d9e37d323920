/*
 * Checks which documentation the help links open, judged by where the running binary lies on disk.
 * Prefix and BuildTree lay out throwaway trees of empty files shaped like an installed prefix and
 * a build folder. Each test hands one of their binaries to documentationFor and checks the place
 * and folder it reports. It then checks the address addressFor gives for each link name and the
 * label manualShown gives. Each tree removes its root when destroyed, so every test starts from
 * fresh folders.
 */
#include "editor/HelpAddress.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using Place = kl24::help::Documentation::Place;

// Addresses are compared as text: JUCE's URL equality hands memcmp a null buffer for empty post
// data, which UndefinedBehaviorSanitizer stops at.
const juce::URL web ("https://tolvane.audio/plugins/kl-24/manual");

// File::create also makes any missing parent folders, so one call lays out a whole nested path; a
// failure is reported with the path but does not stop the test.
void touch (const juce::File& file) { EXPECT_TRUE (file.create().wasOk()) << file.getFullPathName(); }

/** A prefix with the installed binaries and, when asked, the manual and notices pages. */
struct Prefix
{
    // Only the unique name of the temporary file is used: touching the files below turns root into
    // a folder.
    juce::TemporaryFile root { "", juce::File::tempDirectory };
    juce::File usr = root.getFile().getChildFile ("usr");
    juce::File docs = usr.getChildFile ("share/doc/kl24-studio-compressor");
    // Kept apart from vst3 because the link test points a directory link at the whole bundle
    // rather than at the library inside it.
    juce::File vst3Bundle = usr.getChildFile ("lib/vst3/KL-24 Studio Compressor.vst3");
    juce::File vst3 = vst3Bundle.getChildFile ("Contents/x86_64-linux/KL-24 Studio Compressor.so");
    juce::File lv2 = usr.getChildFile ("lib/lv2/KL-24 Studio Compressor.lv2/KL-24 Studio Compressor.so");
    juce::File program = usr.getChildFile ("bin/kl24-studio-compressor");

    // With withManual false the binaries exist but no pages do, which is the case where every link
    // must fall back to the web address.
    explicit Prefix (bool withManual)
    {
        for (const auto& file : { vst3, lv2, program })
            touch (file);
        if (withManual)
        {
            for (const auto* page : { "manual/index.html", "manual/notices.html" })
                touch (docs.getChildFile (page));
        }
    }

    // By now root is a folder with contents, so it is removed recursively here.
    ~Prefix() { root.getFile().deleteRecursively(); }
};

/** A build folder as CMake lays it out: the artefacts of each format and, when asked, the manual. */
struct BuildTree
{
    juce::TemporaryFile root { "", juce::File::tempDirectory };
    juce::File build = root.getFile().getChildFile ("work/build");
    // Only binaries under this artefacts folder count as the build's product; testProgram below
    // sits outside it.
    juce::File artefacts = build.getChildFile ("KL24_artefacts/Release");
    juce::File program = artefacts.getChildFile ("Standalone/KL-24 Studio Compressor");
    juce::File vst3 = artefacts.getChildFile ("VST3/KL-24 Studio Compressor.vst3/Contents/x86_64-linux/KL-24 Studio Compressor.so");
    juce::File lv2 = artefacts.getChildFile ("LV2/KL-24 Studio Compressor.lv2/libKL-24 Studio Compressor.so");
    juce::File testProgram = build.getChildFile ("tests/editor/kl24_editor_tests");

    explicit BuildTree (bool withManual)
    {
        for (const auto& file : { program, vst3, lv2, testProgram })
            touch (file);
        if (withManual)
        {
            // The pages lie directly under the build folder, which is why the build-tree tests
            // expect docs.folder to equal build, not the artefacts folder.
            for (const auto* page : { "manual/index.html", "manual/notices.html" })
                touch (build.getChildFile (page));
        }
    }

    ~BuildTree() { root.getFile().deleteRecursively(); }
};

void expectLocalPages (const kl24::help::Documentation& docs, const juce::File& manualFolder)
{
    const auto manual = kl24::help::addressFor ("Manual", web, docs);
    EXPECT_TRUE (manual.isLocalFile());
    EXPECT_EQ (manual.getLocalFile(), manualFolder.getChildFile ("index.html"));
    EXPECT_TRUE (manual.toString (false).startsWith ("file://"));
    EXPECT_EQ (kl24::help::addressFor ("Notices", web, docs).getLocalFile(), manualFolder.getChildFile ("notices.html"));
    EXPECT_EQ (kl24::help::addressFor ("Support", web, docs).toString (true), web.toString (true));
}

TEST (HelpAddress, ManualAndNoticesOpenTheInstalledPagesFromEveryBinaryOfThePrefix)
{
    Prefix prefix (true);
    // The three binaries lie at different depths under usr, yet each must resolve to the same
    // documentation folder.
    for (const auto& binary : { prefix.vst3, prefix.lv2, prefix.program })
    {
        SCOPED_TRACE (binary.getFullPathName());
        const auto docs = kl24::help::documentationFor (binary);
        ASSERT_EQ (docs.place, Place::installed);
        ASSERT_EQ (docs.folder, prefix.docs);
        expectLocalPages (docs, prefix.docs.getChildFile ("manual"));
        EXPECT_EQ (kl24::help::manualShown (docs, web), "installed manual");
    }
}

TEST (HelpAddress, EveryFormatBuiltInABuildTreeOpensThatBuildsManual)
{
    BuildTree tree (true);
    for (const auto& binary : { tree.program, tree.vst3, tree.lv2 })
    {
        SCOPED_TRACE (binary.getFullPathName());
        const auto docs = kl24::help::documentationFor (binary);
        ASSERT_EQ (docs.place, Place::buildTree);
        ASSERT_EQ (docs.folder, tree.build);
        expectLocalPages (docs, tree.build.getChildFile ("manual"));
        EXPECT_EQ (kl24::help::manualShown (docs, web), "this build's manual");
    }
    // Only what lies in the artefacts folder is the product: a test program of the same tree is not.
    EXPECT_EQ (kl24::help::documentationFor (tree.testProgram).place, Place::web);
}

// The place must follow the link's target, not the link: for the bundle, a linked folder sits
// inside the path; for the program, the file itself is a link into the build tree.
TEST (HelpAddress, LinksLeadToWhereTheBinaryReallyLies)
{
    struct Case
    {
        const char* name;
        bool installed;
    };
    for (const auto& c : { Case { "a plug-in bundle linked into the user's plug-in folder", true },
                           Case { "a program linked into a folder on the PATH", false } })
    {
        SCOPED_TRACE (c.name);
        // Fresh trees per case, so the links made in one case cannot affect the next.
        Prefix prefix (true);
        BuildTree tree (true);
        const auto elsewhere = prefix.root.getFile().getChildFile ("home/links");
        ASSERT_TRUE (elsewhere.createDirectory().wasOk());
        juce::File throughLink;
        if (c.installed)
        {
            const auto link = elsewhere.getChildFile ("KL-24 Studio Compressor.vst3");
            std::filesystem::create_directory_symlink (prefix.vst3Bundle.getFullPathName().toStdString(), link.getFullPathName().toStdString());
            throughLink = link.getChildFile ("Contents/x86_64-linux/KL-24 Studio Compressor.so");
        }
        else
        {
            throughLink = elsewhere.getChildFile ("kl24-studio-compressor");
            std::filesystem::create_symlink (tree.program.getFullPathName().toStdString(), throughLink.getFullPathName().toStdString());
        }
        // existsAsFile follows links, so this confirms the link resolves before the lookup relies
        // on it.
        ASSERT_TRUE (throughLink.existsAsFile());
        const auto docs = kl24::help::documentationFor (throughLink);
        EXPECT_EQ (docs.place, c.installed ? Place::installed : Place::buildTree);
        EXPECT_EQ (docs.folder, c.installed ? prefix.docs : tree.build);
    }
}

TEST (HelpAddress, WithoutALocalManualEveryLinkOpensTheWebAddress)
{
    Prefix bare (false);
    BuildTree unbuilt (false);
    // The empty File stands for a binary whose location is unknown, and must give the web answer
    // too.
    for (const auto& binary : { bare.program, bare.vst3, unbuilt.program, unbuilt.lv2, juce::File() })
    {
        SCOPED_TRACE (binary.getFullPathName());
        const auto docs = kl24::help::documentationFor (binary);
        EXPECT_EQ (docs.place, Place::web);
        EXPECT_EQ (docs.folder, juce::File());
        for (const auto* name : { "Manual", "Notices", "Support" })
            EXPECT_EQ (kl24::help::addressFor (name, web, docs).toString (true), web.toString (true));
        // With no local manual, the label is the web address without its scheme.
        EXPECT_EQ (kl24::help::manualShown (docs, web), "tolvane.audio/plugins/kl-24/manual");
    }

    // A documentation folder that lost its notices page still opens the manual.
    Prefix partial (true);
    // Removing only notices.html shows each page is checked on its own: Manual stays local while
    // Notices falls back.
    ASSERT_TRUE (partial.docs.getChildFile ("manual/notices.html").deleteFile());
    const auto docs = kl24::help::documentationFor (partial.program);
    EXPECT_TRUE (kl24::help::addressFor ("Manual", web, docs).isLocalFile());
    EXPECT_EQ (kl24::help::addressFor ("Notices", web, docs).toString (true), web.toString (true));
}

TEST (HelpAddress, TheRunningProgramIsFoundWhateverItWasStartedAs)
{
    // This test program holds the code itself, so its own file is the answer, as the system knows it.
    const auto own = kl24::help::ownBinary();
    EXPECT_TRUE (own.existsAsFile()) << own.getFullPathName();
    // canonical resolves every link in /proc/self/exe, so ownBinary must report the real file and
    // not the name the program was started under.
    EXPECT_EQ (own, juce::File (juce::String (std::filesystem::canonical ("/proc/self/exe").string())));
    EXPECT_EQ (own.getFileName(), "kl24_ui_tests");
}
} // namespace
