/*
 * Exercises the panel artwork loaders and the seeded wear drawn when the logo is painted. The
 * loaders cover the product logo (its SVG paths sorted by class and stripe colour), the general
 * SVG-to-path helper, the brushed-steel background and the maker mark. Inputs range from
 * hand-written SVG and generated PNGs to the embedded binary resources, plus malformed text that
 * must give empty results. The fixture's helpers load a logo from a string, render it over steel
 * into a 420 x 70 image, and compare two images pixel by pixel.
 */
#include "BinaryData.h"
#include "ui/Brand.h"
#include "ui/PanelArt.h"
#include "ui/ProductLogo.h"

#include <gtest/gtest.h>

namespace
{
class PanelArt : public ::testing::Test
{
protected:
    // Image and Graphics work in these tests needs the JUCE GUI subsystem running for the whole
    // test.
    juce::ScopedJuceInitialiser_GUI juce;

    // Copies the SVG into a std::string so load receives a byte pointer and a length, the same
    // form the embedded resources use.
    static kl24::ProductLogo load (const juce::String& svg)
    {
        kl24::ProductLogo logo;
        const auto text = svg.toStdString();
        logo.load (text.data(), text.size());
        return logo;
    }

    // Draws the steel at the origin, then the logo offset by (20, 16) in one fixed ink colour, so
    // two renders of the same logo over the same steel can differ only through seed.
    static juce::Image render (const kl24::ProductLogo& logo, const juce::Image& steel, int seed)
    {
        juce::Image image (juce::Image::ARGB, 420, 70, true);
        juce::Graphics g (image);
        g.drawImageAt (steel, 0, 0);
        logo.paint (g, juce::AffineTransform::translation (20.0f, 16.0f), juce::Colour (0xff262b2e), steel, seed);
        return image;
    }

    // Expects both images to have a's size; it returns false at the first differing pixel and true
    // only when every pixel matches.
    static bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                    return false;
        return true;
    }
};

TEST_F (PanelArt, LogoPathsAreSortedByClassAndStripeColour)
{
    // The unfilled model path spans 200 units, far beyond the filled one, so if it were counted
    // the model bounds would show it; the stripe with fill none must likewise be dropped.
    const auto logo = load (R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 40">
        <path class="model" fill="#EEF0EC" d="M10 5 L30 5 L30 35 L10 35 Z"/>
        <path class="word" fill="#22272A" d="M40 2 L90 2 L90 10 L40 10 Z"/>
        <path class="model" fill="none" d="M0 0 L200 0 L200 200 Z"/>
        <path class="stripe" fill="#f4d35e" d="M40 12 L90 12 L90 14 L40 14 Z"/>
        <path class="stripe-join" fill="#9b248c" d="M40 15 L90 15 L90 17 L40 17 Z"/>
        <path class="script" fill="#153C66" d="M40 18 L90 18 L90 20 L40 20 Z"/>
        <path class="stripe" fill="#153c66" d="M40 21 L90 21 L90 23 L40 23 Z"/>
        <path class="stripe" fill="#123456" d="M40 24 L90 24 L90 26 L40 26 Z"/>
        <path class="stripe" fill="none" d="M40 27 L90 27 L90 29 L40 29 Z"/>
        <path class="badge" fill="#153C66" d="M40 30 L90 30 L90 32 L40 32 Z"/>
        <path class="series" fill="#262B2E" d="M40 33 L80 33 L80 36 L40 36 Z"/>
    </svg>)");

    // The model bounds must be exactly the filled rectangle from (10, 5) to (30, 35), width 20 and
    // height 30.
    EXPECT_EQ (logo.model.getBounds(), juce::Rectangle<float> (10.0f, 5.0f, 20.0f, 30.0f)) << "the unfilled path adds nothing";
    EXPECT_EQ (logo.word.getBounds(), juce::Rectangle<float> (40.0f, 2.0f, 50.0f, 8.0f));
    EXPECT_EQ (logo.series.getBounds(), juce::Rectangle<float> (40.0f, 33.0f, 40.0f, 3.0f));
    // ASSERT rather than EXPECT, so a short list stops the test before the indexing below reads
    // out of range.
    ASSERT_EQ (logo.stripes[kl24::ProductLogo::yellowStripes].size(), 1u);
    ASSERT_EQ (logo.stripes[kl24::ProductLogo::magentaStripes].size(), 1u);
    ASSERT_EQ (logo.stripes[kl24::ProductLogo::blueStripes].size(), 2u);
    EXPECT_EQ (logo.stripes[kl24::ProductLogo::yellowStripes][0].getBounds().getY(), 12.0f);
    EXPECT_EQ (logo.stripes[kl24::ProductLogo::magentaStripes][0].getBounds().getY(), 15.0f);
    EXPECT_EQ (logo.stripes[kl24::ProductLogo::blueStripes][1].getBounds().getY(), 21.0f);

    // Left of the first path, top of the first two.
    EXPECT_EQ (logo.origin(), juce::Point<float> (10.0f, 2.0f));
}

TEST_F (PanelArt, UnreadableLogoTextLeavesAnEmptyLogo)
{
    // Loads valid SVG first so the logo holds a path; the loop then proves that each bad input
    // clears it, rather than the logo simply having been empty all along.
    auto logo = load (R"(<svg xmlns="http://www.w3.org/2000/svg"><path class="model" d="M0 0 L5 0 L5 5 Z"/></svg>)");
    ASSERT_FALSE (logo.model.isEmpty());

    // The three inputs are text that is not markup, an svg element cut off in the middle of an
    // attribute, and well-formed markup whose root is not svg.
    for (const auto* text : { "not svg at all", "<svg><path class=", "<html><path class=\"model\" d=\"M0 0 L5 5 L0 5 Z\"/></html>" })
    {
        const std::string bytes (text);
        logo.load (bytes.data(), bytes.size());
        EXPECT_TRUE (logo.model.isEmpty()) << text;
        for (const auto& list : logo.stripes)
            EXPECT_TRUE (list.empty());
    }
}

TEST_F (PanelArt, SvgPathOfInvalidTextIsEmptyAndOfTheIconsFillsTheirViewBox)
{
    // Empty, non-XML, truncated and non-SVG text, each measured with strlen, must give an empty
    // path, as must a null pointer with size zero.
    for (const auto* text : { "", "garbage", "<svg", "<note>not a drawing</note>" })
        EXPECT_TRUE (kl24::panel::svgPath (text, std::strlen (text)).isEmpty()) << text;
    EXPECT_TRUE (kl24::panel::svgPath (nullptr, 0).isEmpty());

    // Both embedded icons must be wider than 8 units and fit inside a 16 x 11 box, which is
    // widened by 0.01 to allow for float rounding in the bounds.
    for (const auto& [data, size] : { std::pair { BinaryData::undo_icon_svg, BinaryData::undo_icon_svgSize },
                                      std::pair { BinaryData::save_icon_svg, BinaryData::save_icon_svgSize } })
    {
        const auto bounds = kl24::panel::svgPath (data, (size_t) size).getBounds();
        EXPECT_GT (bounds.getWidth(), 8.0f);
        EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 16.0f, 11.0f).expanded (0.01f).contains (bounds)) << bounds.toString();
    }

    // Three rows of a mark and a bar, 14 x 11 units like the icons.
    EXPECT_EQ (kl24::panel::presetsGlyph().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 14.0f, 11.0f));

    // The floppy disk's label window is a hole, not ink.
    const auto save = kl24::panel::svgPath (BinaryData::save_icon_svg, (size_t) BinaryData::save_icon_svgSize);
    // Point (8, 8) lies in the label window and must fall outside the path, so the window stays a
    // hole when filled; (3.5, 5) lies on the disk's body.
    EXPECT_FALSE (save.contains (8.0f, 8.0f));
    EXPECT_TRUE (save.contains (3.5f, 5.0f));
}

TEST_F (PanelArt, SteelIsAlwaysThePanelsSize)
{
    const auto embedded = kl24::panel::brushedSteel (BinaryData::panel_steel_jpg, (size_t) BinaryData::panel_steel_jpgSize);
    EXPECT_EQ (embedded.getBounds(), juce::Rectangle<int> (0, 0, 1160, 329));

    // Photos smaller than, taller than and wider than the panel, each a uniform grey encoded as
    // PNG, must all come back at 1160 x 329.
    for (const auto& [w, h] : { std::pair { 50, 20 }, std::pair { 300, 400 }, std::pair { 2000, 200 } })
    {
        juce::Image photo (juce::Image::RGB, w, h, true);
        juce::Graphics (photo).fillAll (juce::Colours::grey);
        juce::MemoryOutputStream png;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (photo, png));
        const auto steel = kl24::panel::brushedSteel (png.getData(), png.getDataSize());
        EXPECT_EQ (steel.getBounds(), juce::Rectangle<int> (0, 0, 1160, 329)) << w << " x " << h;
        // Colours::grey is 128 in each channel, so opposite corners reading near 128 show the
        // photo was scaled to cover the whole face rather than padded.
        for (const auto& corner : { juce::Point<int> (0, 0), juce::Point<int> (1159, 328) })
        {
            const auto pixel = steel.getPixelAt (corner.x, corner.y);
            EXPECT_NEAR (pixel.getRed(), 128, 2) << "the photograph covers the whole face";
            EXPECT_NEAR (pixel.getBlue(), 128, 2);
        }
    }

    const char junk[] = "no image here";
    // Bytes that hold no image must still give a panel-sized image; sizeof also counts the
    // terminating null.
    EXPECT_EQ (kl24::panel::brushedSteel (junk, sizeof (junk)).getBounds(), juce::Rectangle<int> (0, 0, 1160, 329));
}

TEST_F (PanelArt, EmbeddedLogoAndMarkHaveEveryPart)
{
    kl24::ProductLogo logo;
    logo.load (BinaryData::product_logo_svg, (size_t) BinaryData::product_logo_svgSize);
    EXPECT_FALSE (logo.model.isEmpty());
    EXPECT_FALSE (logo.word.isEmpty());
    EXPECT_FALSE (logo.series.isEmpty());
    for (const auto& list : logo.stripes)
        EXPECT_FALSE (list.empty());

    // Placed as the editor places it, the logo stays in the panel's top-left corner, clear of the screen.
    const auto placement = juce::AffineTransform::translation (34.5f - logo.origin().x, 16.5f - logo.origin().y);
    // Copies model and appends every other part, so one bounds call measures the whole logo.
    auto all = logo.model;
    all.addPath (logo.word);
    all.addPath (logo.series);
    for (const auto& list : logo.stripes)
        for (const auto& p : list)
            all.addPath (p);
    const auto onPanel = all.getBoundsTransformed (placement);
    EXPECT_FLOAT_EQ (onPanel.getX(), 34.5f);
    EXPECT_FLOAT_EQ (onPanel.getY(), 16.5f);
    EXPECT_LT (onPanel.getRight(), 395.0f);
    EXPECT_LT (onPanel.getBottom(), 65.0f);

    kl24::panel::Brand brand;
    brand.load (BinaryData::maker_mark_svg, (size_t) BinaryData::maker_mark_svgSize);
    // The maker mark's outline must be non-empty and lie inside the 1160 x 329 panel.
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 1160.0f, 329.0f).contains (brand.outline().getBounds()));
    EXPECT_FALSE (brand.outline().isEmpty());
}

TEST_F (PanelArt, WearIsTheSameForTheSameSeed)
{
    const auto steel = kl24::panel::brushedSteel (BinaryData::panel_steel_jpg, (size_t) BinaryData::panel_steel_jpgSize);
    kl24::ProductLogo logo;
    logo.load (BinaryData::product_logo_svg, (size_t) BinaryData::product_logo_svgSize);

    // Seed 7 twice must give identical pixels and seed 8 must not, so the wear depends on the seed
    // and not on anything else that varies between renders.
    const auto first = render (logo, steel, 7);
    EXPECT_TRUE (samePixels (first, render (logo, steel, 7)));
    EXPECT_FALSE (samePixels (first, render (logo, steel, 8)));
}
} // namespace
