/*
 * Shows a two-column list: folders in the left 40 percent and the presets of the selected folder
 * on the right. Each column has its own scroll offset, in scroll[0] and scroll[1]. setFolders
 * rebuilds the folder list with a final open-file row and chooses the selection, and paint draws
 * both columns with scroll thumbs. The mouse handlers turn a plain click or a double click on a
 * preset, or a click on the open-file row, into calls of onChoose with a preset index (-1 for open
 * file) and true only for a double click.
 */
#include "editor/presets/PresetList.h"

#include "ui/ScreenPalette.h"

#include <algorithm>
#include <cmath>

namespace kl24::screen
{
const juce::String PresetList::openFileName ("Open file...");

PresetList::PresetList()
    : juce::Component ("Preset list")
{
    setTitle ("Preset list");
}

void PresetList::setFolders (std::vector<Folder> newFolders, int newCurrentIndex)
{
    // The name is copied before the folders are replaced, because the old pointer dangles after
    // the move.
    const auto* previous = selected();
    const auto rememberedName = previous != nullptr ? previous->name : juce::String();
    const bool hadSelection = previous != nullptr;

    folders = std::move (newFolders);
    folders.push_back ({ openFileName, false, {} });
    currentIndex = newCurrentIndex;
    selectedFolder = -1;

    const int count = (int) folders.size();
    const int last = count - 1;

    // The search runs from the end, so when several folders hold the current preset the last one
    // wins; the open-file row has no presets and never matches.
    if (currentIndex != -1)
        for (int i = count; --i >= 0;)
        {
            const auto& presets = folders[(size_t) i].presets;
            if (std::any_of (presets.begin(), presets.end(), [this] (const Preset& p) { return p.index == currentIndex; }))
            {
                selectedFolder = i;
                break;
            }
        }

    // Neither fallback considers headers or the open-file row; if no folder qualifies,
    // selectedFolder stays -1.
    if (selectedFolder < 0 && hadSelection)
        for (int i = 0; i < last; ++i)
            if (! folders[(size_t) i].isHeader && folders[(size_t) i].name == rememberedName)
            {
                selectedFolder = i;
                break;
            }

    if (selectedFolder < 0)
        for (int i = 0; i < last; ++i)
            if (! folders[(size_t) i].isHeader)
            {
                selectedFolder = i;
                break;
            }

    const int visible = visibleRows();
    scroll[1] = 0;
    if (const auto* folder = selected())
    {
        const int n = (int) folder->presets.size();
        // Starting at 1 leaves a current preset in the first row unscrolled. Example: visible 5, n
        // 20 and the current preset at r = 7 give scroll = min (15, 6) = 6, which puts the current
        // preset in the second visible row.
        for (int r = 1; r < n; ++r)
            if (folder->presets[(size_t) r].index == currentIndex)
            {
                // Keep one row above the current preset in view.
                if (r >= visible)
                    scroll[1] = juce::jmin (juce::jmax (0, n - visible), r - 1);
                break;
            }
    }

    // The folder column moves only when the selection is out of view, and then by the same rule of
    // keeping one row above it.
    if (selectedFolder >= 0 && (selectedFolder < scroll[0] || selectedFolder >= scroll[0] + visible))
        scroll[0] = selectedFolder == 0 ? 0 : juce::jmin (juce::jmax (0, count - visible), selectedFolder - 1);

    clampScroll (true);
    repaint();
}

int PresetList::visibleRows() const noexcept
{
    // At least 1, so a list shorter than a row still behaves as one row.
    return juce::jmax (1, getHeight() / rowHeight);
}

float PresetList::presetColumnX() const noexcept
{
    return 0.4f * (float) getWidth() + 8.0f;
}

bool PresetList::isInFolderColumn (float x) const noexcept
{
    return x < presetColumnX();
}

int PresetList::rowCount (bool inFolders) const noexcept
{
    if (inFolders)
        return (int) folders.size();
    const auto* folder = selected();
    return folder != nullptr ? (int) folder->presets.size() : 0;
}

int PresetList::maxScroll (bool inFolders) const noexcept
{
    return juce::jmax (0, rowCount (inFolders) - visibleRows());
}

// Gives the row under y in a column, counting that column's scroll; -1 above the top or below the
// last row.
int PresetList::rowAt (bool inFolders, float y) const noexcept
{
    if (y < 0.0f)
        return -1;
    const int row = scroll[inFolders ? 0 : 1] + (int) y / rowHeight;
    return row < rowCount (inFolders) ? row : -1;
}

const PresetList::Folder* PresetList::selected() const noexcept
{
    return juce::isPositiveAndBelow (selectedFolder, (int) folders.size()) ? &folders[(size_t) selectedFolder] : nullptr;
}

void PresetList::clampScroll (bool inFolders)
{
    auto& s = scroll[inFolders ? 0 : 1];
    s = juce::jlimit (0, maxScroll (inFolders), s);
}

void PresetList::mouseMove (const juce::MouseEvent& e)
{
    const bool inFolders = isInFolderColumn (e.position.x);
    const int row = rowAt (inFolders, e.position.y);
    if (row != hoverRow || inFolders != hoverInFolders)
    {
        hoverRow = row;
        hoverInFolders = inFolders;
        repaint();
    }
}

void PresetList::mouseExit (const juce::MouseEvent&)
{
    if (hoverRow != -1)
    {
        hoverRow = -1;
        repaint();
    }
}

void PresetList::mouseDown (const juce::MouseEvent& e)
{
    pressedInFolders = isInFolderColumn (e.position.x);
    pressedRow = rowAt (pressedInFolders, e.position.y);
}

// Turns a plain single left click into a choice; the second click of a double click is left to
// mouseDoubleClick.
void PresetList::mouseUp (const juce::MouseEvent& e)
{
    // Up events carry the buttons as they were before the release.
    if (! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown() || e.mods.isCtrlDown()
        || e.mouseWasDraggedSinceMouseDown() || e.getNumberOfClicks() > 1)
        return;

    const bool inFolders = isInFolderColumn (e.position.x);
    const int row = rowAt (inFolders, e.position.y);
    // Press and release must hit the same row of the same column.
    if (row < 0 || row != pressedRow || inFolders != pressedInFolders)
        return;

    if (inFolders)
    {
        const auto& folder = folders[(size_t) row];
        if (folder.isHeader)
            return;
        // The last row is the open-file entry: it reports -1 and leaves the selection alone.
        if (row == (int) folders.size() - 1)
        {
            if (onChoose)
                onChoose (-1, false);
            return;
        }
        selectedFolder = row;
        // A newly chosen folder shows its presets from the top.
        scroll[1] = 0;
        repaint();
        return;
    }

    if (const auto* folder = selected(); folder != nullptr && onChoose)
        onChoose (folder->presets[(size_t) row].index, false);
}

// Double clicks choose only in the preset column, and they pass true.
void PresetList::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown() || isInFolderColumn (e.position.x))
        return;

    const int row = rowAt (false, e.position.y);
    if (const auto* folder = selected(); row >= 0 && folder != nullptr && onChoose)
        onChoose (folder->presets[(size_t) row].index, true);
}

void PresetList::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    wheelRemainder += wheel.deltaY;

    // A hair of tolerance so that sums such as 0.25 + 0.05 count as a whole step despite rounding.
    const float steps = wheelRemainder / wheelStep;
    // Example: a sum of 2.99995 steps counts as 3, while -1.7 gives -1 and leaves -0.7 steps in
    // the remainder.
    const int rows = (int) std::trunc (steps + (steps < 0.0f ? -1.0e-4f : 1.0e-4f));
    if (rows == 0)
        return;

    wheelRemainder -= (float) rows * wheelStep;

    const bool inFolders = isInFolderColumn (e.position.x);
    auto& s = scroll[inFolders ? 0 : 1];
    const int before = s;
    s -= rows; // a positive delta scrolls towards the top
    clampScroll (inFolders);
    if (s != before)
        repaint();
}

void PresetList::paintThumb (juce::Graphics& g, float x, int column, int count) const
{
    const int visible = visibleRows();
    if (count <= visible)
        return;

    const auto h = (float) getHeight();
    // The thumb's length is the visible share of the column and its top follows the scroll: h 100,
    // count 20 and visible 5 give height 25, and scroll 15 puts it at y 75.
    const float height = (float) visible * h / (float) count;
    const float y = (float) scroll[(size_t) column] * (h - height) / (float) (count - visible);
    g.setColour (ink.withAlpha (0.35f));
    g.fillRoundedRectangle (x, y, 2.0f, height, 1.0f);
}

void PresetList::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const int h = getHeight();
    const float split = 0.4f * w;

    g.setColour (inkFaint);
    g.fillRect (split + 3.0f, 0.0f, 1.0f, (float) h);

    const int count = (int) folders.size();
    // Only rows that fit whole are drawn.
    for (int i = scroll[0], y = 0; i < count && y + rowHeight <= h; ++i, y += rowHeight)
    {
        const auto& folder = folders[(size_t) i];
        const auto top = (float) y;

        // Header rows get no highlight or marker, and clicks on them are ignored.
        if (folder.isHeader)
        {
            g.setFont (headerFont);
            g.setColour (inkSoft);
            g.drawText (folder.name, juce::Rectangle<float> (2.0f, top, juce::jmax (0.0f, split - 2.0f), 16.0f),
                        juce::Justification::bottomLeft, true);
            g.setColour (inkFaint);
            g.fillRect (0.0f, top + 16.0f, split, 1.0f);
            continue;
        }

        const bool isSelected = i == selectedFolder;
        if (isSelected || (hoverInFolders && hoverRow == i))
        {
            // The selection is shaded darker than a hovered row.
            g.setColour (ink.withAlpha (isSelected ? 0.13f : 0.07f));
            g.fillRect (0.0f, top, split, (float) rowHeight);
        }

        g.setFont (itemFont);
        // The open-file row is drawn in the softer ink.
        g.setColour (i == count - 1 ? inkSoft : ink);
        g.drawText (folder.name, juce::Rectangle<float> (8.0f, top, juce::jmax (0.0f, split - 8.0f), (float) rowHeight),
                    juce::Justification::centredLeft, true);

        if (isSelected)
        {
            juce::Path marker;
            marker.addTriangle (split - 8.0f, top + 5.5f, split - 3.0f, top + 8.5f, split - 8.0f, top + 11.5f);
            g.setColour (ink);
            g.fillPath (marker);
        }
    }

    paintThumb (g, split + 1.0f, 0, count);

    const auto* folder = selected();
    if (folder == nullptr)
        return;

    const float x0 = presetColumnX();
    const float columnWidth = w - x0 - 4.0f;
    const int presetCount = (int) folder->presets.size();
    g.setFont (itemFont);
    for (int i = scroll[1], y = 0; i < presetCount && y + rowHeight <= h; ++i, y += rowHeight)
    {
        const auto& preset = folder->presets[(size_t) i];
        const auto top = (float) y;

        if (! hoverInFolders && hoverRow == i)
        {
            g.setColour (ink.withAlpha (0.07f));
            g.fillRect (x0, top, columnWidth, (float) rowHeight);
        }

        g.setColour (ink);
        g.drawText (preset.name, juce::Rectangle<float> (x0 + 11.0f, top, juce::jmax (0.0f, columnWidth - 11.0f), (float) rowHeight),
                    juce::Justification::centredLeft, true);

        // A short bar at the column's left edge marks the current preset.
        if (preset.index == currentIndex)
            g.fillRect (x0 + 3.0f, top + 5.0f, 2.0f, 7.0f);
    }

    paintThumb (g, x0 + columnWidth + 1.0f, 1, presetCount);
}
} // namespace kl24::screen
