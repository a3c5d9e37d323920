// Kept apart from JUCE's headers: Xlib's macros (None, Bool, Status) clash with JUCE's names.
#include "DesktopAtoms.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace kl24::test
{
namespace
{
    Display* connection = nullptr;
}

void openDesktopAtoms()
{
    if (connection != nullptr)
        return;
    connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return;
    // JUCE 8 looks these up without creating them, as a window manager makes them, and on a bare
    // X server that no window manager or other client has touched it then names atom 0 in window
    // property requests (the protocols of every new window, the hidden state of every move): X
    // answers BadAtom and Xlib's default error handler ends the process at the first window, a
    // popup menu for instance. Hosts on a desktop always have them.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (connection, name, False);
    XSync (connection, False);
}

void closeDesktopAtoms()
{
    if (connection != nullptr)
        XCloseDisplay (connection);
    connection = nullptr;
}
} // namespace kl24::test
