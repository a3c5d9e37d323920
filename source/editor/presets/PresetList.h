#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace kl24::screen
{
/** The two-column preset browser of the screen: categories on the left, the presets of the
    selected category on the right. A click on a preset chooses it, a double-click chooses and
    opens it; the last category row, "Open file...", asks for a file instead. */
class PresetList : public juce::Component
{
public:
    /** One row of the right column. */
    struct Preset
    {
        juce::String name;
        int index = -1; // position in the editor's copy of the catalogue
    };

    /** One row of the left column: a category with its presets, or a heading that cannot be selected. */
    struct Folder
    {
        juce::String name;
        bool isHeader = false;
        std::vector<Preset> presets;
    };

    /** Height of every row of both columns. */
    static constexpr int rowHeight = 17;

    /** Wheel movement that scrolls one row. */
    static constexpr float wheelStep = 0.3f;

    /** Text of the last row of the left column. */
    static const juce::String openFileName;

    PresetList();

    /** Face of category and preset rows. */
    juce::Font itemFont { juce::FontOptions (11.5f) };

    /** Face of heading rows. */
    juce::Font headerFont { juce::FontOptions (9.5f) };

    /** Called with a catalogue index and whether the entry should also be opened; -1 asks for a file. */
    std::function<void (int index, bool open)> onChoose;

    /** Replaces the content, keeping the selected category where it can and showing the current preset. */
    void setFolders (std::vector<Folder> newFolders, int newCurrentIndex);

    /** The left column as shown, "Open file..." included. */
    const std::vector<Folder>& getFolders() const noexcept { return folders; }

    int getCurrentIndex() const noexcept { return currentIndex; }
    int getSelectedFolder() const noexcept { return selectedFolder; }

    /** First visible row of the left (0) or right (1) column. */
    int getScroll (int column) const noexcept { return scroll[(size_t) juce::jlimit (0, 1, column)]; }

    int getHoverRow() const noexcept { return hoverRow; }
    bool isHoverInFolders() const noexcept { return hoverInFolders; }
    float getWheelRemainder() const noexcept { return wheelRemainder; }

    /** How many rows fit in the component's height (at least one). */
    int visibleRows() const noexcept;

    /** Left edge of the right column. */
    float presetColumnX() const noexcept;

    /** Whether a point in the component's pixels lies over the left column. */
    bool isInFolderColumn (float x) const noexcept;

    /** The row of a column under a vertical position, or -1 past the column's end. */
    int rowAt (bool inFolders, float y) const noexcept;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    int rowCount (bool inFolders) const noexcept;
    int maxScroll (bool inFolders) const noexcept;
    const Folder* selected() const noexcept;
    void clampScroll (bool inFolders);
    void paintThumb (juce::Graphics& g, float x, int column, int count) const;

    float wheelRemainder = 0.0f;
    std::vector<Folder> folders;
    int currentIndex = -1;
    int selectedFolder = -1;
    std::array<int, 2> scroll { 0, 0 };
    int hoverRow = -1;
    bool hoverInFolders = true;

    // Where the last press landed, so that a click counts only when released on the same row.
    int pressedRow = -1;
    bool pressedInFolders = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetList)
};
} // namespace kl24::screen
