#pragma once

namespace kl24
{
/** The screen's seven pages and the rules for moving between them. The first four are the main pages;
    the presets, about and save pages are visited from a main page and lead back to it. */
class PageModel
{
public:
    enum Page
    {
        meter = 0,
        dynamics = 1,
        sidechain = 2,
        character = 3,
        presets = 4,
        about = 5,
        save = 6
    };

    static constexpr int pageCount = 7;
    static constexpr int mainPageCount = 4;

    /** A page number brought into 0..6. */
    static int clampPage (int page) noexcept;

    /** Whether a page is one of the four main pages. */
    static bool isMain (int page) noexcept { return page >= 0 && page < mainPageCount; }

    /** The page shown. */
    int page() const noexcept { return current; }

    /** The last main page shown. */
    int returnPage() const noexcept { return lastMain; }

    /** Shows a page (clamped); a main page also becomes the page to return to. Returns the page shown. */
    int show (int page) noexcept;

    /** Where an arrow leads: the main pages wrap, pages 4 to 6 return to the last main page. */
    int stepTarget (int delta) const noexcept;

    /** Where an icon for page p leads: back to the last main page when p is shown, else to p. */
    int toggleTarget (int page) const noexcept;

private:
    int current = meter;
    int lastMain = meter;
};
} // namespace kl24
