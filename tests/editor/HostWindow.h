#pragma once

#include <cstdint>

namespace kl24::test
{
/** A host's windows on its own connection to the X server, as a plug-in host has them: a top-level
    window holding the window a plug-in's editor is put in. */
class HostWindow
{
public:
    using Id = std::uintptr_t;

    HostWindow (int width, int height);
    ~HostWindow();

    /** The top-level window. */
    Id top() const noexcept { return topWindow; }
    /** The window inside it that the editor is put in. */
    Id inner() const noexcept { return innerWindow; }

    /** Maps or unmaps one of the host's windows, as a host shows or hides a plug-in's window. */
    void show (Id window, bool shown);

    /** Gives the keyboard focus to the top-level window, as a host window that is used has it. */
    void takeFocus();

    /** The window that holds the keyboard focus now. */
    Id focus() const;

    /** Whether the window is the given one or inside it. */
    bool isInside (Id window, Id ancestor) const;

    /** A left click (press and release) at a point of a window, as the X server reports one. */
    void click (Id window, int x, int y);

    /** A key press and release in the window holding the focus or, given a window, with the pointer
        over that window inside the one holding the focus: the server delivers it to the first of
        the window and those it sits in that asks for keys. */
    void pressKey (unsigned long keySym, Id over = 0);

    /** Whether any client asks for the key presses of a window. */
    bool asksForKeys (Id window) const;

    /** How many key presses the top-level window has received since last asked. */
    int keyPressesReceived();

private:
    void* display = nullptr;
    Id topWindow = 0, innerWindow = 0;

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;
};
} // namespace kl24::test
