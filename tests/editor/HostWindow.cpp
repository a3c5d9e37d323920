/*
 * Gives a test its own Xlib connection with a top-level window and a child window inset inside it,
 * where an editor is embedded. Clicks and keys are built by hand and delivered with XSendEvent,
 * and each call that changes state ends with XSync so the server has handled it before the test
 * checks. Key presses are counted from this connection's own queue, which only sees keys because
 * the top-level window selects them. If the display cannot be opened, the constructor leaves
 * display null and the destructor does nothing.
 */
#include "HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kl24::test
{
namespace
{
    // The header keeps the connection as void*; this casts it back to Xlib's Display.
    Display* dpy (void* display) { return static_cast<Display*> (display); }
} // namespace

HostWindow::HostWindow (int width, int height)
{
    display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    const auto root = DefaultRootWindow (dpy (display));
    // The top-level window is 20 pixels larger each way so the inner one sits at a 10-pixel
    // margin: 2400×700 gives a 2420×720 top.
    topWindow = XCreateSimpleWindow (dpy (display), root, 0, 0, (unsigned) width + 20, (unsigned) height + 20, 0, 0, 0);
    innerWindow = XCreateSimpleWindow (dpy (display), topWindow, 10, 10, (unsigned) width, (unsigned) height, 0, 0, 0);
    // Only the top-level window selects keys here, which is what keyPressesReceived counts.
    XSelectInput (dpy (display), topWindow, KeyPressMask | KeyReleaseMask);
    XMapWindow (dpy (display), innerWindow);
    XMapWindow (dpy (display), topWindow);
    // Waits until the server has created and mapped both windows.
    XSync (dpy (display), False);
}

HostWindow::~HostWindow()
{
    if (display == nullptr)
        return;
    // Destroying the top-level window also destroys the inner one, its subwindow.
    XDestroyWindow (dpy (display), topWindow);
    XCloseDisplay (dpy (display));
}

void HostWindow::show (Id window, bool shown)
{
    if (shown)
        XMapWindow (dpy (display), window);
    else
        XUnmapWindow (dpy (display), window);
    XSync (dpy (display), False);
}

void HostWindow::takeFocus()
{
    XSetInputFocus (dpy (display), topWindow, RevertToParent, CurrentTime);
    XSync (dpy (display), False);
}

HostWindow::Id HostWindow::focus() const
{
    Window focused = 0;
    int revert = 0;
    XGetInputFocus (dpy (display), &focused, &revert);
    return focused;
}

bool HostWindow::isInside (Id window, Id ancestor) const
{
    // Climbs parent by parent until it meets the ancestor; a window 0, such as no focus, gives
    // false.
    while (window != 0 && window != ancestor)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree (dpy (display), window, &root, &parent, &children, &count) == 0)
            return false;
        // XQueryTree allocates the children list, which is not needed here.
        if (children != nullptr)
            XFree (children);
        // Reaching a direct child of the root without meeting the ancestor means it is not inside.
        if (parent == root)
            return false;
        window = parent;
    }
    return window != 0;
}

void HostWindow::click (Id window, int x, int y)
{
    // The button events as the server sends them to a window that selected them (the plug-in's
    // own connection reads them like any other).
    for (const int type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = dpy (display);
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow (dpy (display));
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        // A release carries Button1Mask because the button is still down at that moment.
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        event.xbutton.time = CurrentTime;
        XSendEvent (dpy (display), window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XSync (dpy (display), False);
}

void HostWindow::pressKey (unsigned long keySym, Id over)
{
    // With no window given, the key goes to the window holding the focus.
    const auto target = over != 0 ? over : focus();
    for (const int type : { KeyPress, KeyRelease })
    {
        XEvent event {};
        event.xkey.type = type;
        event.xkey.display = dpy (display);
        event.xkey.window = target;
        event.xkey.root = DefaultRootWindow (dpy (display));
        event.xkey.keycode = XKeysymToKeycode (dpy (display), (KeySym) keySym);
        event.xkey.same_screen = True;
        event.xkey.time = CurrentTime;
        // Propagated as the server propagates a key: to the nearest window that selected it.
        XSendEvent (dpy (display), target, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XSync (dpy (display), False);
}
bool HostWindow::asksForKeys (Id window) const
{
    XWindowAttributes atts {};
    // all_event_masks joins every client's selection, so any connection asking for keys counts.
    return XGetWindowAttributes (dpy (display), window, &atts) != 0 && (atts.all_event_masks & KeyPressMask) != 0;
}

int HostWindow::keyPressesReceived()
{
    XSync (dpy (display), False);
    int count = 0;
    XEvent event;
    // Only the top-level window asks this connection for keys: whatever key arrives came to it (a
    // sent event keeps the window it was sent to in its window field).
    while (XCheckTypedEvent (dpy (display), KeyPress, &event))
        ++count;
    // Releases are drained without counting, so the next call starts from an empty queue.
    while (XCheckTypedEvent (dpy (display), KeyRelease, &event))
        continue;
    return count;
}
} // namespace kl24::test
