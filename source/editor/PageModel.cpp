/*
 * Keeps the page shown and the last main page shown. show is the only call that changes them;
 * stepTarget and toggleTarget only work out targets.
 */
#include "editor/PageModel.h"

namespace kl24
{
int PageModel::clampPage (int page) noexcept { return page < 0 ? 0 : (page >= pageCount ? pageCount - 1 : page); }

int PageModel::show (int page) noexcept
{
    current = clampPage (page);
    if (isMain (current))
        lastMain = current;
    return current;
}

int PageModel::stepTarget (int delta) const noexcept
{
    if (! isMain (current))
        return lastMain;
    // Any delta, however large, lands on a main page.
    const int step = delta % mainPageCount;
    // For example, with current 0 and delta -5: step = -1, and (0 - 1 + 4) % 4 = 3. Adding
    // mainPageCount keeps a negative step from giving a negative result.
    return (current + step + mainPageCount) % mainPageCount;
}

int PageModel::toggleTarget (int page) const noexcept { return page == current ? lastMain : page; }
} // namespace kl24
