#pragma once

namespace kl24::test
{
/** Connects to the X display, if there is one, and creates the window manager protocol atoms a
    desktop session always has (a window manager makes them); keeps the
    connection until closeDesktopAtoms(). */
void openDesktopAtoms();

/** Closes the connection openDesktopAtoms() made. */
void closeDesktopAtoms();
} // namespace kl24::test
