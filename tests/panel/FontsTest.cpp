/*
 * Checks the fonts that the rack look-and-feel and the panel's legend helper return. For each one
 * it checks which embedded typeface and style it resolves to, its height, and the legend's extra
 * kerning. It also checks which font size button, alert and menu text get. Each test builds a
 * fresh fixture, so the GUI initialiser is running before the look-and-feel is built.
 */
#include "BinaryData.h"
#include "ui/LegendFont.h"
#include "ui/RackLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
class Fonts : public ::testing::Test
{
protected:
    // Declared before lookAndFeel because members are built in declaration order and destroyed in
    // reverse, so the JUCE GUI subsystem outlives the look-and-feel.
    juce::ScopedJuceInitialiser_GUI juce;
    RackLookAndFeel lookAndFeel;
};

TEST_F (Fonts, BothTypefacesComeFromTheEmbeddedGeistFiles)
{
    const auto mono = lookAndFeel.utilityFont (12.0f);
    ASSERT_NE (mono.getTypefacePtr(), nullptr);
    EXPECT_EQ (mono.getTypefacePtr()->getName(), "Geist Mono");
    EXPECT_EQ (mono.getTypefacePtr()->getStyle(), "Regular");

    const auto legend = kl24::panel::legendFont (11.0f);
    ASSERT_NE (legend.getTypefacePtr(), nullptr);
    EXPECT_EQ (legend.getTypefacePtr()->getName(), "Geist");
    EXPECT_EQ (legend.getTypefacePtr()->getStyle(), "Medium");

    // The pinned package carries the Geist Medium file of exactly this size.
    EXPECT_EQ (BinaryData::GeistMedium_ttfSize, 127660);
}

TEST_F (Fonts, FontsHaveTheRequestedHeightAndTheLegendItsLetterSpacing)
{
    EXPECT_FLOAT_EQ (lookAndFeel.utilityFont (12.5f).getHeight(), 12.5f);
    const auto legend = kl24::panel::legendFont (11.0f);
    EXPECT_FLOAT_EQ (legend.getHeight(), 11.0f);
    EXPECT_FLOAT_EQ (legend.getExtraKerningFactor(), 0.05f);
    // Compares the raw pointers from two calls: equal pointers mean the legend typeface is built
    // once and shared, not made again on each call.
    EXPECT_EQ (kl24::panel::legendTypeface().get(), kl24::panel::legendTypeface().get()) << "made once per process";
}

TEST_F (Fonts, TextButtonsSwitchToTheLargerFontFromTwentyTwoPixels)
{
    juce::TextButton button;
    // Pairs of button height and expected font height bracket the switch: 21 still gets 9.5 and 22
    // already gets 12, so the larger font starts at 22 inclusive.
    const std::pair<int, float> cases[] { { 14, 9.5f }, { 21, 9.5f }, { 22, 12.0f }, { 30, 12.0f } };
    for (const auto& [buttonHeight, fontHeight] : cases)
    {
        const auto font = lookAndFeel.getTextButtonFont (button, buttonHeight);
        EXPECT_FLOAT_EQ (font.getHeight(), fontHeight) << buttonHeight;
        EXPECT_EQ (font.getTypefacePtr()->getName(), "Geist Mono");
    }
}

TEST_F (Fonts, AlertAndMenuTextUseTheMonoFont)
{
    // Each alert or menu font is paired with the height the look-and-feel must give it; all four
    // must also resolve to the mono typeface.
    const std::pair<juce::Font, float> cases[] { { lookAndFeel.getAlertWindowTitleFont(), 14.0f },
                                                 { lookAndFeel.getAlertWindowMessageFont(), 12.0f },
                                                 { lookAndFeel.getAlertWindowFont(), 11.0f },
                                                 { lookAndFeel.getPopupMenuFont(), 12.0f } };
    for (const auto& [font, height] : cases)
    {
        EXPECT_FLOAT_EQ (font.getHeight(), height);
        EXPECT_EQ (font.getTypefacePtr()->getName(), "Geist Mono");
    }
}
} // namespace
