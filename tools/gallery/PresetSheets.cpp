// Review sheet of the presets page and the save form on the LCD, driven by a real processor whose
// user preset folder is a scratch folder with a few user presets.
#include "Sheet.h"

#include "editor/presets/PresetPage.h"
#include "editor/save/SaveForm.h"
#include "files/UserFolders.h"
#include "PluginProcessor.h"
#include "ui/Lcd.h"
#include "ui/RackLookAndFeel.h"
#include "ui/ScreenGeometry.h"
#include "ui/ScreenInk.h"
#include "ui/ScreenPalette.h"

#include <functional>
#include <memory>

namespace kl24::gallery
{
namespace
{
/** The presets page and the save form on a parent of the editor's size, with a stand-in readout. */
struct Scene
{
    // Borrowed, not owned; each scene in paintPresetSheet is built after the look-and-feel and
    // destroyed before it, so the reference stays valid for the scene's whole life.
    RackLookAndFeel& lookAndFeel;
    // Members are built in declaration order, so the processor and the parent already exist when
    // the constructor hands them to the presets page and the save form.
    KL24Processor processor;
    juce::Component parent;
    juce::String readout;
    int page = 0;
    std::unique_ptr<PresetPage> presets;
    std::unique_ptr<SaveForm> form;

    // The parent takes the editor's 1160 by 329 size so both pages lay out their children as they
    // would in the editor.
    explicit Scene (RackLookAndFeel& laf) : lookAndFeel (laf)
    {
        parent.setBounds (0, 0, 1160, 329);
        // The presets page is built before the form, so the form's refreshPresets hook, which
        // dereferences presets, has a page to reach.
        presets = std::make_unique<PresetPage> (processor, parent, hooks());
        form = std::make_unique<SaveForm> (processor, parent, hooks());
    }

    // Releases the form first and then the presets page, while the processor and parent they were
    // built on still exist.
    ~Scene()
    {
        form.reset();
        presets.reset();
    }

    // Each call returns a fresh set of callbacks that capture this: messages land in readout, page
    // changes go through show, and font requests use the borrowed look-and-feel.
    EditorHooks hooks()
    {
        EditorHooks h;
        h.showMessage = [this] (const juce::String& text) { readout = text; };
        h.setPage = [this] (int p) { show (p); };
        h.refreshPresets = [this] { presets->refreshPresets(); };
        h.utilityFont = [this] (float height) { return lookAndFeel.utilityFont (height); };
        return h;
    }

    // Records the page that paintText draws, then shows exactly one of the two pages. The null
    // checks let this run before either page has been built.
    void show (int p)
    {
        page = p;
        if (presets != nullptr)
        {
            presets->setShown (p == PresetPage::pageIndex);
            // Showing the presets page re-reads the list so it matches the user folder as it is
            // now.
            if (p == PresetPage::pageIndex)
                presets->refreshPresets();
        }
        if (form != nullptr)
            form->setShown (p == SaveForm::pageIndex);
    }

    // Takes a path without extension; "Live/Set 08" becomes "Live/Set 08.kl24preset" under the
    // user preset folder. Any load error is dropped, and the list is refreshed afterwards.
    void loadUser (const juce::String& relativePath)
    {
        juce::String error;
        processor.loadPreset (KL24Processor::userPresetFolder().getChildFile (relativePath + ".kl24preset"), error, nullptr);
        presets->refreshPresets();
    }

    // Draws a 1-pixel faint rule 4 pixels above the footer across the data width, then the active
    // page's text, then the readout in the value box.
    void paintText (juce::Graphics& g) const
    {
        const auto& data = screen::data;
        g.setColour (screen::inkFaint);
        g.fillRect ((float) data.getX(), (float) screen::footer.getY() - 4.0f, (float) data.getWidth(), 1.0f);
        // Any page other than the presets page, including the initial page 0, draws the form's
        // text.
        if (page == PresetPage::pageIndex)
            presets->paintPageText (g);
        else
            form->paintPageText (g);
        g.setColour (screen::ink);
        g.setFont (lookAndFeel.utilityFont (12.5f));
        g.drawText (readout, screen::value, juce::Justification::centredLeft, true);
    }

    /** Draws the screen area with its top-left corner at the origin. */
    void paint (juce::Graphics& g)
    {
        // Moves the screen area's top-left to the origin and clips to that area, so the caller
        // places the whole screen with a single translation.
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::translation (-screen::area.toFloat().getTopLeft()));
        g.reduceClipRegion (screen::area);
        screen::drawLcd (g);
        // Visits children in the parent's order. Hidden ones are skipped, so only the page chosen
        // by show appears.
        for (auto* child : parent.getChildren())
        {
            if (! child->isVisible())
                continue;
            juce::Graphics::ScopedSaveState childState (g);
            g.setOrigin (child->getPosition());
            child->paintEntireComponent (g, false);
        }
        paintText (g);
        // paintText is drawn directly and is also handed to paintScreenInk as its callback.
        panel::paintScreenInk (g, parent, [this] (juce::Graphics& ink) { paintText (ink); });
    }
};

// Replaces the field's whole text, as typing over a full selection would, then calls the change
// handler itself so the form reacts as it does to real input.
void type (screen::ScreenTextField& field, const juce::String& text)
{
    field.selectAll();
    field.insertTextAtCaret (text);
    field.onTextChange();
}

// Fills a scratch user folder with 16 presets, points the user folders at it, and paints six
// scenes into a two-column grid.
void paintPresetSheet (juce::Graphics& g, float)
{
    juce::TemporaryFile scratch ("kl24-gallery");
    scratch.getFile().createDirectory();
    {
        // The redirection lasts only for this block, and it ends before the scratch folder is
        // deleted.
        UserFolders::ScopedOverride redirected (scratch.getFile());
        const auto user = KL24Processor::userPresetFolder();
        juce::String error;
        {
            // A separate processor writes every preset in its default state, and it is gone before
            // any scene is built.
            KL24Processor writer;
            for (const auto* path : { "Mine", "Drums/Kick Tight", "Drums/Snare Crack", "Live/Deep/Sub" })
            {
                // Creates the nested folders first; "Live/Deep/Sub" needs "Live/Deep".
                user.getChildFile (path).getParentDirectory().createDirectory();
                writer.savePreset (user.getChildFile (juce::String (path) + ".kl24preset"), error);
            }
            // Padding gives "Set 01" through "Set 12", so "Live/Set 08", which later scenes load,
            // exists.
            for (int i = 1; i <= 12; ++i)
                writer.savePreset (user.getChildFile ("Live/Set " + juce::String (i).paddedLeft ('0', 2) + ".kl24preset"), error);
        }

        RackLookAndFeel lookAndFeel;
        const float cellW = (float) screen::area.getWidth(), cellH = (float) screen::area.getHeight();
        int cell = 0;
        // Scene number n goes to column n % 2 and row n / 2. For example, scene 3 sits at x = 12 +
        // cellW + 12, y = 12 + cellH + 26, and the 26 leaves room for the 22-pixel caption.
        const auto place = [&] (Scene& scene, const juce::String& text)
        {
            const float x = 12.0f + (float) (cell % 2) * (cellW + 12.0f);
            const float y = 12.0f + (float) (cell / 2) * (cellH + 26.0f);
            {
                juce::Graphics::ScopedSaveState saved (g);
                g.addTransform (juce::AffineTransform::translation (x, y));
                scene.paint (g);
            }
            caption (g, { x, y + cellH, cellW, 22.0f }, text);
            ++cell;
        };

        {
            Scene scene (lookAndFeel);
            scene.show (PresetPage::pageIndex);
            place (scene, "presets: fresh instance");
        }
        {
            Scene scene (lookAndFeel);
            scene.show (PresetPage::pageIndex);
            scene.loadUser ("Live/Set 08");
            // Changing threshold after the load moves the state away from the loaded preset, the
            // "modified" case the caption names.
            auto* threshold = scene.processor.parameters.getParameter ("threshold");
            threshold->setValueNotifyingHost (threshold->convertTo0to1 (-24.0f));
            scene.presets->showPresetLoaded (0);
            auto& list = scene.presets->list;
            // The point lies 30 pixels into the preset column, halfway down the third row.
            const juce::Point<float> over { list.presetColumnX() + 30.0f, 2.5f * (float) screen::PresetList::rowHeight };
            const auto now = juce::Time::getCurrentTime();
            // A synthetic move event is sent straight to the list, with the list as both its
            // target and originator and every pressure and orientation value at zero.
            list.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), over, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                              &list, &list, now, over, now, 0, false });
            place (scene, "presets: user folders, modified, hover");
        }
        {
            Scene scene (lookAndFeel);
            scene.form->openSaveForm();
            place (scene, "save: top level");
        }
        {
            Scene scene (lookAndFeel);
            scene.form->openSaveForm();
            type (scene.form->nameField, "Opener");
            scene.form->chooseFolderMenuItem (SaveForm::newFolderItem, {});
            type (scene.form->newFolderField, "Live Sets");
            place (scene, "save: new folder");
        }
        {
            Scene scene (lookAndFeel);
            // Loads an existing user preset before opening the form and committing, which gives
            // the replace case the caption names.
            scene.loadUser ("Live/Set 08");
            scene.form->openSaveForm();
            scene.form->commitSave();
            place (scene, "save: replace request");
        }
        {
            Scene scene (lookAndFeel);
            scene.form->openSaveForm();
            scene.form->chooseFolderMenuItem (SaveForm::newFolderItem, {});
            // ".." as the new folder name is the input whose result the caption calls refused.
            type (scene.form->newFolderField, "..");
            scene.form->commitSave();
            place (scene, "save: folder refused");
        }
    }
    // Runs after the override has ended and removes the scratch folder with every preset written
    // into it.
    scratch.getFile().deleteRecursively();
}

// The size is two columns and three rows of the place grid with 357 by 178 cells: 12 + 2 × 369 =
// 750 wide and 12 + 3 × 204 = 624 high.
const Registration presetSheet ({ "presets-pages", 12 + 2 * (357 + 12), 12 + 3 * (178 + 26), paintPresetSheet });
} // namespace
} // namespace kl24::gallery
