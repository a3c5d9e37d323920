#include "editor/HelpAddress.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// Addresses are compared as text: JUCE's URL equality hands memcmp a null buffer for empty post
// data, which UndefinedBehaviorSanitizer stops at.
const juce::URL web ("https://tolvane.audio/plugins/kl-24/manual");

/** A prefix with the installed binaries and, when asked, the manual and notices pages. */
struct Prefix
{
    juce::TemporaryFile root { "", juce::File::tempDirectory };
    juce::File usr = root.getFile().getChildFile ("usr");
    juce::File docs = usr.getChildFile ("share/doc/kl24-studio-compressor");
    juce::File vst3Bundle = usr.getChildFile ("lib/vst3/KL-24 Studio Compressor.vst3");
    juce::File vst3 = vst3Bundle.getChildFile ("Contents/x86_64-linux/KL-24 Studio Compressor.so");
    juce::File lv2 = usr.getChildFile ("lib/lv2/KL-24 Studio Compressor.lv2/KL-24 Studio Compressor.so");
    juce::File program = usr.getChildFile ("bin/kl24-studio-compressor");

    explicit Prefix (bool withManual)
    {
        for (const auto& file : { vst3, lv2, program })
            EXPECT_TRUE (file.create().wasOk());
        if (withManual)
        {
            for (const auto* page : { "manual/index.html", "manual/notices.html" })
                EXPECT_TRUE (docs.getChildFile (page).create().wasOk());
        }
    }

    ~Prefix() { root.getFile().deleteRecursively(); }
};

TEST (HelpAddress, ManualAndNoticesOpenTheInstalledPagesFromEveryBinaryOfThePrefix)
{
    Prefix prefix (true);
    for (const auto& binary : { prefix.vst3, prefix.lv2, prefix.program })
    {
        SCOPED_TRACE (binary.getFullPathName());
        const auto docs = kl24::help::installedDocFolder (binary);
        ASSERT_EQ (docs, prefix.docs);
        const auto manual = kl24::help::addressFor ("Manual", web, docs);
        EXPECT_TRUE (manual.isLocalFile());
        EXPECT_EQ (manual.getLocalFile(), prefix.docs.getChildFile ("manual/index.html"));
        EXPECT_TRUE (manual.toString (false).startsWith ("file://"));
        EXPECT_EQ (kl24::help::addressFor ("Notices", web, docs).getLocalFile(), prefix.docs.getChildFile ("manual/notices.html"));
        EXPECT_EQ (kl24::help::addressFor ("Support", web, docs).toString (true), web.toString (true));
    }
}

TEST (HelpAddress, ABundleLinkedIntoTheUsersPluginFolderFindsThePrefixItLinksTo)
{
    Prefix prefix (true);
    const auto userVst3 = prefix.root.getFile().getChildFile ("home/.vst3");
    ASSERT_TRUE (userVst3.createDirectory().wasOk());
    const auto link = userVst3.getChildFile ("KL-24 Studio Compressor.vst3");
    std::filesystem::create_directory_symlink (prefix.vst3Bundle.getFullPathName().toStdString(), link.getFullPathName().toStdString());
    const auto throughLink = link.getChildFile ("Contents/x86_64-linux/KL-24 Studio Compressor.so");
    ASSERT_TRUE (throughLink.existsAsFile());
    EXPECT_EQ (kl24::help::installedDocFolder (throughLink), prefix.docs);
}

TEST (HelpAddress, WithoutAnInstalledManualEveryLinkOpensTheWebAddress)
{
    Prefix bare (false);
    EXPECT_EQ (kl24::help::installedDocFolder (bare.program), juce::File());
    EXPECT_EQ (kl24::help::installedDocFolder (juce::File()), juce::File());
    for (const auto* name : { "Manual", "Notices", "Support" })
        EXPECT_EQ (kl24::help::addressFor (name, web, juce::File()).toString (true), web.toString (true));

    // A documentation folder that lost its notices page still opens the manual.
    Prefix partial (true);
    ASSERT_TRUE (partial.docs.getChildFile ("manual/notices.html").deleteFile());
    EXPECT_TRUE (kl24::help::addressFor ("Manual", web, partial.docs).isLocalFile());
    EXPECT_EQ (kl24::help::addressFor ("Notices", web, partial.docs).toString (true), web.toString (true));
}
} // namespace
