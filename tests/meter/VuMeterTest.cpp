#include "MeterFixture.h"

#include "editor/meter/VuFace.h"
#include "editor/meter/VuReferenceMenu.h"
#include "editor/MeterDisplays.h"
#include "editor/screen/ScreenChoice.h"
#include "ui/ScreenGeometry.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{
using namespace kl24::meter;
using kl24::MeterDisplays;
using kl24::meter::test::expectedAngle;
using kl24::meter::test::meanSquare;

constexpr double tick = 1000.0 / 60.0;

TEST (VuFaceGeometry, FollowsTheContentArea)
{
    const auto v = vuFace();
    EXPECT_NEAR (v.face.getX(), 436.6f, 1e-4f);
    EXPECT_NEAR (v.face.getY(), 49.0f, 1e-4f);
    EXPECT_NEAR (v.face.getWidth(), 280.8f, 1e-4f);
    EXPECT_NEAR (v.face.getHeight(), 74.0f, 1e-4f);
    EXPECT_NEAR (v.scaleLeft, 448.6f, 1e-4f);
    EXPECT_NEAR (v.scaleRight, 705.4f, 1e-4f);
    // Half the scale's chord over the sine of half its 48 degree sweep.
    const double radius = (705.4 - 448.6) / 2.0 / std::sin (24.0 * juce::MathConstants<double>::pi / 180.0);
    EXPECT_NEAR (v.radius, radius, 1e-3);
    EXPECT_NEAR (v.radius, 315.68f, 0.01f);
    EXPECT_NEAR (v.pivot.x, 577.0f, 1e-4f);
    EXPECT_NEAR (v.pivot.y, 49.0 + 26.0 + radius, 1e-3);

    EXPECT_EQ (reductionBarArea(), juce::Rectangle<int> (447, 127, 198, 13));
    EXPECT_EQ (reductionReadoutArea(), juce::Rectangle<int> (648, 120, 59, 26));
}

TEST (NeedleMapping, MatchesTheScaleDefinition)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double relativeDb;
        double angle;
    };
    const Case cases[] = {
        { -200.0, expectedAngle (-22.0) }, // rest
        { -22.5, expectedAngle (-22.0) },
        { -22.0, expectedAngle (-22.0) },
        { -20.0, -0.41887903 },             // left end of the scale
        { -10.0, expectedAngle (-10.0) },
        { 0.0, 0.15556717 },                // 0 VU
        { 1.5, expectedAngle (1.5) },
        { 3.0, 0.41887903 },                // right end of the scale
        { 3.3, 0.44887903 },                // end stop
        { 40.0, 0.44887903 },
        { nan, expectedAngle (-22.0) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (needleAngleFor (static_cast<float> (c.relativeDb)), c.angle, 2e-6) << c.relativeDb;

    EXPECT_NEAR (restAngle, -0.4320065, 1e-6);
    EXPECT_NEAR (expectedAngle (-22.0), -0.4320065, 1e-6);
}

TEST (NeedleArea, CoversTheNeedleAndItsShadowOnTheFace)
{
    const auto v = vuFace();
    const auto faceBox = v.face.getSmallestIntegerContainer();
    for (const float angle : { restAngle, -0.3f, -0.1f, 0.0f, zeroVuAngle, 0.3f, endStop })
    {
        const auto area = needleArea (angle);
        ASSERT_FALSE (area.isEmpty()) << angle;
        EXPECT_TRUE (faceBox.contains (area)) << angle;

        // Every drawn point of the needle and of its shadow (offset 1.3, 2.4) lies inside, with room for
        // the line's width.
        for (int i = 0; i <= 400; ++i)
        {
            const float r = (v.radius + 9.0f) * static_cast<float> (i) / 400.0f;
            for (const auto offset : { juce::Point<float>(), juce::Point<float> (1.3f, 2.4f) })
            {
                const auto p = v.pointAt (angle, r) + offset;
                const auto blot = juce::Rectangle<float> (p.x - 0.8f, p.y - 0.8f, 1.6f, 1.6f).getIntersection (v.face);
                if (! blot.isEmpty())
                {
                    EXPECT_TRUE (area.toFloat().contains (blot)) << angle << " r " << r;
                }
            }
        }

        // Small: the part of a needle crossing a 74 pixel high face, not the box from pivot to tip.
        EXPECT_LE (area.getWidth(), 40) << angle;
    }
    // An angle whose needle never reaches the face (a forced first repaint) adds nothing.
    EXPECT_TRUE (needleArea (1.0f).isEmpty());
    EXPECT_TRUE (needleArea (-1.0f).isEmpty());
}

class VuMeterTest : public kl24::meter::test::ProcessorFixture
{
protected:
    double now = 5000.0;
    int page = 0;
    kl24::screen::ScreenChoice choice { "VU reference", "VU REF" };
    juce::StringArray messages;
    MeterDisplays displays { processor, editor, [this] { return page; } };

    void SetUp() override
    {
        prepare();
        displays.vuClock() = [this] { return now; };
        displays.vuReferenceChoice = &choice;
        displays.showMessage = [this] (const juce::String& m) { messages.add (m); };
    }

    juce::Rectangle<int> tickAfter (double milliseconds)
    {
        now += milliseconds;
        return displays.vuBallistics();
    }
};

TEST_F (VuMeterTest, RestsAtMinus22WithoutSignal)
{
    const auto area = tickAfter (0.0);
    EXPECT_EQ (displays.vu().power(), 0.0);
    EXPECT_NEAR (displays.vu().needleAngle(), expectedAngle (-22.0), 1e-6);
    EXPECT_NEAR (displays.vu().paintedAngle(), expectedAngle (-22.0), 1e-6);
    // The first tick always paints, from the off-face start.
    EXPECT_EQ (area, needleArea (restAngle));
    EXPECT_TRUE (tickAfter (tick).isEmpty());
}

TEST_F (VuMeterTest, BallisticsFollowTheOutputMeanSquare)
{
    // First tick: the factor for 1/60 s whatever time has passed.
    const double target = meanSquare (processSine (0.25f));
    tickAfter (1.0e6);
    const double firstFactor = 1.0 - std::exp (-(1.0 / 60.0) / 0.077);
    EXPECT_NEAR (firstFactor, 0.1946273717669984, 1e-15);
    EXPECT_NEAR (displays.vu().power(), firstFactor * target, 1e-12);
    EXPECT_NEAR (displays.vu().level(), std::sqrt (firstFactor * target), 1e-7);

    // Later ticks: the factor for the time since the previous tick; here 40 ms of a new block.
    const double before = displays.vu().power();
    const double second = meanSquare (processSine (0.5f));
    tickAfter (40.0);
    const double k = 1.0 - std::exp (-0.040 / 0.077);
    EXPECT_NEAR (displays.vu().power(), before + k * (second - before), 1e-12);

    // No new samples pull the meter towards silence.
    const double held = displays.vu().power();
    tickAfter (25.0);
    EXPECT_NEAR (displays.vu().power(), held * std::exp (-0.025 / 0.077), 1e-12);
}

TEST_F (VuMeterTest, SteadyToneAtTheReferenceReadsZeroVu)
{
    // A sine whose mean square is the reference level: amplitude sqrt(2) * 10^(-18/20).
    const float amplitude = static_cast<float> (std::sqrt (2.0) * std::pow (10.0, -18.0 / 20.0));
    for (int i = 0; i < 240; ++i)
    {
        processSine (amplitude);
        tickAfter (tick);
    }
    EXPECT_NEAR (20.0 * std::log10 (displays.vu().level()), -18.0, 0.05);
    EXPECT_NEAR (displays.vu().needleAngle(), 0.15556717, 0.004);

    // Silence: the needle returns to rest.
    for (int i = 0; i < 240; ++i)
    {
        processSilence();
        tickAfter (tick);
    }
    EXPECT_NEAR (displays.vu().needleAngle(), restAngle, 1e-6);
}

TEST_F (VuMeterTest, RepaintsOnlyWhenTheNeedleMovesMoreThanAQuarterPixel)
{
    const float quarterPixel = 0.25f / (vuFace().radius + 9.0f);
    int repaints = 0, skipped = 0;
    for (int i = 0; i < 400; ++i)
    {
        if (i < 200)
            processSine (0.2f);
        const float before = displays.vu().paintedAngle();
        const auto area = tickAfter (tick);
        const float wanted = displays.vu().needleAngle();
        if (! area.isEmpty())
        {
            ++repaints;
            EXPECT_GT (std::abs (wanted - before), quarterPixel) << i;
            EXPECT_EQ (displays.vu().paintedAngle(), wanted);
            EXPECT_EQ (area, needleArea (wanted).getUnion (needleArea (juce::jlimit (-1.0f, 1.0f, before)))) << i;
        }
        else
        {
            ++skipped;
            EXPECT_LE (std::abs (wanted - before), quarterPixel) << i;
            EXPECT_EQ (displays.vu().paintedAngle(), before);
        }
    }
    // The needle rises and settles, and falls back and settles: both kinds of tick happen.
    EXPECT_GT (repaints, 20);
    EXPECT_GT (skipped, 20);
}

TEST_F (VuMeterTest, OtherPagesNeverRepaintTheNeedleButKeepTheBallistics)
{
    page = 2;
    const double target = meanSquare (processSine (0.3f));
    EXPECT_TRUE (tickAfter (tick).isEmpty());
    EXPECT_NEAR (displays.vu().power(), 0.1946273717669984 * target, 1e-12);
    EXPECT_EQ (displays.vu().paintedAngle(), 1.0e9f);
}

TEST_F (VuMeterTest, ReferenceOutsideTheFourFallsBackToMinus18)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float asked;
        float applied;
    };
    const Case cases[] = { { -14.0f, -14.0f }, { -8.0f, -8.0f }, { -10.0f, -10.0f }, { -12.0f, -18.0f },
                           { -18.0f, -18.0f }, { nan, -18.0f },  { 1.0e9f, -18.0f }, { -9.9995f, -10.0f } };
    for (const auto& c : cases)
    {
        displays.chooseVuReference (c.asked);
        EXPECT_EQ (processor.vuReference.load(), c.applied) << c.asked;
        EXPECT_EQ (displays.vu().appliedReference(), c.applied) << c.asked;
        EXPECT_EQ (choice.valueText, "0 VU = " + juce::String (juce::roundToInt (c.applied)) + " dBFS") << c.asked;
    }

    // A restored state that carries an unlisted reference is followed, and falls back too.
    processor.vuReference.store (-13.0f);
    displays.followVuReference();
    EXPECT_EQ (processor.vuReference.load(), -18.0f);
    EXPECT_EQ (choice.valueText, "0 VU = -18 dBFS");
}

TEST_F (VuMeterTest, ReferenceChangeMovesTheNeedleAtOnce)
{
    const float amplitude = static_cast<float> (std::sqrt (2.0) * std::pow (10.0, -20.0 / 20.0));
    for (int i = 0; i < 240; ++i)
    {
        processSine (amplitude);
        tickAfter (tick);
    }
    const double levelDb = 20.0 * std::log10 (displays.vu().level());
    const double power = displays.vu().power();

    processor.vuReference.store (-8.0f);
    displays.followVuReference();
    // No ballistics: the level is untouched and the needle stands where the new reference puts it.
    EXPECT_EQ (displays.vu().power(), power);
    EXPECT_NEAR (displays.vu().paintedAngle(), expectedAngle (levelDb + 8.0), 1e-5);
    EXPECT_EQ (choice.valueText, "0 VU = -8 dBFS");

    // Following again without a change does nothing more.
    choice.valueText = "untouched";
    displays.followVuReference();
    EXPECT_EQ (choice.valueText, "untouched");
}

TEST_F (VuMeterTest, MenuListsTheFourReferencesAndAppliesTheChosenOne)
{
    processor.vuReference.store (-14.0f);
    const auto menu = vuReferenceMenu (processor.vuReference.load());
    juce::StringArray labels;
    juce::Array<int> ids, ticked;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
        {
            EXPECT_EQ (item.text, "VU reference (0 VU)");
            continue;
        }
        labels.add (item.text);
        ids.add (item.itemID);
        if (item.isTicked)
            ticked.add (item.itemID);
    }
    EXPECT_EQ (labels, juce::StringArray ({ "-18 dBFS  (default)", "-14 dBFS", "-10 dBFS", "-8 dBFS" }));
    EXPECT_EQ (ids, juce::Array<int> ({ 1, 2, 3, 4 }));
    EXPECT_EQ (ticked, juce::Array<int> ({ 2 }));

    displays.vuReferenceChosen (3);
    EXPECT_EQ (processor.vuReference.load(), -10.0f);
    EXPECT_EQ (choice.valueText, "0 VU = -10 dBFS");
    EXPECT_EQ (messages, juce::StringArray ({ "VU REFERENCE   0 VU = -10 dBFS" }));

    // Dismissal and unknown items change nothing.
    for (const int result : { 0, 5, -1 })
        displays.vuReferenceChosen (result);
    EXPECT_EQ (processor.vuReference.load(), -10.0f);
    EXPECT_EQ (messages.size(), 1);
}
} // namespace

namespace
{
TEST_F (VuMeterTest, ScreenContentFollowsThePage)
{
    processor.vuReference.store (-18.0f);
    const auto data = kl24::screen::data;
    const int ruleRow = kl24::screen::footer.getY() - 4;
    for (int shown = 0; shown <= 6; ++shown)
    {
        juce::Image image (juce::Image::RGB, 760, 200, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            displays.paintScreenContent (g, shown);
        }
        int inked = 0;
        for (int y = data.getY(); y < data.getBottom(); ++y)
            for (int x = data.getX(); x < data.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.9f)
                    ++inked;
        // The rule above the footer on every page; the content only on the pages drawn here.
        EXPECT_LT (image.getPixelAt (data.getCentreX(), ruleRow).getBrightness(), 0.95f) << shown;
        if (shown == 0 || shown == 2 || shown == 5)
            EXPECT_GT (inked, 100) << shown;
        else
            EXPECT_EQ (inked, 0) << shown;
    }
}
} // namespace

#include "ui/ScreenInk.h"

namespace
{
/** The screen finished from its kept ink layer, the METER page's content painted whole or from its
    kept still part (the scale) with the moving part over it; `area` empty for a whole paint. */
void paintScreen (juce::Image& image, float scale, juce::Component& owner, const MeterDisplays& displays, bool fromStill,
                  juce::Rectangle<int> area = {})
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    if (! area.isEmpty())
        g.reduceClipRegion (area);
    // A key of this test's own: the editors' kept ink uses the editor's text face, this rig the stand-in.
    const kl24::panel::StillInk still { 1000, [&displays] (juce::Graphics& ink) { displays.paintScreenStill (ink, 0); } };
    if (fromStill)
        kl24::panel::paintScreenLayers (g, owner, [&displays] (juce::Graphics& ink) { displays.paintScreenMoving (ink, 0); }, &still);
    else
        kl24::panel::paintScreenLayers (g, owner, [&displays] (juce::Graphics& ink) { displays.paintScreenContent (ink, 0); });
}

TEST_F (VuMeterTest, TheMeterPageFromItsKeptScaleIsTheSameBitsAsPaintedWhole)
{
    // Both ways: a whole paint at rest, then needle repaints (as a window clips them) while a tone
    // moves the needle across the scale's ticks and numbers, at every kind of pixel scale.
    juce::Component owner;
    owner.setSize (1160, 329);
    const auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };
    tickAfter (tick);
    for (const float scale : { 0.75f, 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE ("scale " + juce::String (scale));
        std::array<juce::Image, 2> images;
        for (const bool fromStill : { false, true })
        {
            auto& image = images[fromStill ? 1 : 0];
            image = juce::Image (juce::Image::ARGB, juce::roundToInt (1160 * scale), juce::roundToInt (329 * scale), true,
                                 juce::SoftwareImageType());
            paintScreen (image, scale, owner, displays, fromStill);
        }
        EXPECT_EQ (differing (images[0], images[1]), 0) << "whole";
        int repaints = 0;
        for (const float amplitude : { 0.03f, 0.15f, 0.02f, 0.1f, 0.18f, 0.06f })
            for (int i = 0; i < 8; ++i)
            {
                for (int b = 0; b < 4; ++b)
                    processSine (amplitude);
                const auto area = tickAfter (tick);
                if (area.isEmpty())
                    continue;
                ++repaints;
                for (const bool fromStill : { false, true })
                    paintScreen (images[fromStill ? 1 : 0], scale, owner, displays, fromStill, area);
            }
        EXPECT_GT (repaints, 20);
        EXPECT_EQ (differing (images[0], images[1]), 0) << "after the needle's repaints";
    }
}
} // namespace
