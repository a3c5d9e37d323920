#!/usr/bin/env python3
"""Drives Ardour 7's GUI on an X server for the Ardour GUI checks (ArdourGuiTest.sh), with Python's
standard library and Debian's xdotool, xwininfo (x11-utils), imagemagick and /proc.

  ardour_gui.py kl24 SESSION_DIR OUT_DIR FORMAT SNAPSHOT CHECKS   the checks (comma-separated) on KL-24
  ardour_gui.py peer SESSION_DIR OUT_DIR NAME                     figures for a yardstick LV2

Ardour runs on the X server of $DISPLAY, which has no window manager: windows have no frames, and
keys go to the window below the pointer unless a window takes the focus itself. The plug-in's window
is moved to a fixed place, clear of the mixer strip and the transport bar.

Every check prints "ardour-gui: PASS name: what was seen" or "ardour-gui: FAIL name: what was seen";
the exit status is 1 when any check failed, 0 otherwise.
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

PANEL_W, PANEL_H = 1160, 329
THRESHOLD_KNOB = (75, 115)
METER_MARK = (550, 26)
BARE_PANEL = (560, 160)
PLUGIN_AT = (400, 300)              # where the plug-in window is moved, clear of strip and clocks
NEUTRAL = (760, 100)                # a quiet spot of Ardour's main window (above the mixer strips)
STRIP_AREA = (200, 90, 260, 420)    # x, y, w, h on the screen: the first strip's processor box
CLOCKS = (495, 28, 325, 30)         # Ardour's two clocks
SECONDS_FOR_CPU = 10
HEAP_WORDS = ("corrupted", "double free", "free(): ", "malloc(): ", "munmap_chunk")
CRASH_WORDS = ("Segmentation fault", "terminate called", "corrupted", "double free", "free(): ",
               "malloc(): ", "munmap_chunk", "Aborted", "SIGSEGV")

results = []


def say(text):
    print("ardour-gui: " + text, flush=True)


def check(name, ok, seen):
    results.append((name, ok))
    say(("PASS " if ok else "FAIL ") + name + ": " + seen)


def run(*cmd, ok_codes=(0,), timeout=30):
    proc = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
    if proc.returncode not in ok_codes:
        raise RuntimeError(f"{' '.join(cmd)} exited {proc.returncode}: {proc.stderr.strip()}")
    return proc.stdout


def wait_for(what, test, seconds, step=0.1):
    """test() until it returns something true, for at most SECONDS; None when it never did."""
    end = time.monotonic() + seconds
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(step)


# --- X -----------------------------------------------------------------------------------------

def windows(name_regex):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name_regex],
                         capture_output=True, text=True).stdout
    return [int(w) for w in out.split()]


def geometry(wid):
    """(x, y, w, h) of a window on the screen, None when it is gone."""
    proc = subprocess.run(["xwininfo", "-id", str(wid)], capture_output=True, text=True)
    if proc.returncode != 0:
        return None
    values = {}
    for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                       ("w", "Width"), ("h", "Height")):
        m = re.search(label + r":\s+(-?\d+)", proc.stdout)
        values[key] = int(m.group(1))
    if "IsViewable" not in proc.stdout:
        return None
    return values["x"], values["y"], values["w"], values["h"]


def children(wid):
    """(id, x, y, w, h) of every window below WID, absolute positions."""
    out = subprocess.run(["xwininfo", "-tree", "-id", str(wid)], capture_output=True, text=True).stdout
    found = []
    for m in re.finditer(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", out, re.M):
        found.append((int(m.group(1), 16), int(m.group(4)), int(m.group(5)), int(m.group(2)), int(m.group(3))))
    return found


def pointer_to(x, y):
    here = run("xdotool", "getmouselocation")
    m = re.match(r"x:(-?\d+) y:(-?\d+)", here)
    if m and (int(m.group(1)), int(m.group(2))) == (x, y):
        return
    run("xdotool", "mousemove", "--sync", str(x), str(y), timeout=20)


def click(x, y, button=1, repeat=1):
    pointer_to(x, y)
    time.sleep(0.1)
    run("xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button))
    time.sleep(0.2)


def key(*keys):
    run("xdotool", "key", "--delay", "60", *keys)
    time.sleep(0.2)


def grab(path, rect):
    x, y, w, h = rect
    run("import", "-silent", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path)
    return path


def pixels(path):
    """(w, h, bytes) of a picture as 8-bit RGB."""
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    w, h = int(m.group(1)), int(m.group(2))
    return w, h, data[m.end():m.end() + w * h * 3]


def differing(a, b):
    out = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    return int(float(out.stderr.split()[0]))


def rmse(a, b):
    out = subprocess.run(["compare", "-metric", "RMSE", a, b, "null:"], capture_output=True, text=True)
    m = re.search(r"\(([\d.e+-]+)\)", out.stderr)
    if not m:
        raise RuntimeError("compare: " + out.stderr.strip())
    return float(m.group(1))


def spread(path):
    return float(run("convert", path, "-format", "%[fx:standard_deviation]", "info:"))


def strip_layout(path):
    """In a picture of the first strip's processor box: the box (x, y, w, h) of the plug-in's entry
    (the first band of rows of its dark red, whose shading varies) and the top row of the next
    entry below it (the fader's blue band), or None."""
    w, h, data = pixels(path)
    red, blue = {}, {}
    for i in range(0, len(data), 3):
        r, g, b = data[i], data[i + 1], data[i + 2]
        if 75 <= r <= 170 and abs(g - b) <= 2 and r >= 1.8 * g:
            red.setdefault((i // 3) // w, []).append((i // 3) % w)
        elif b >= r + 40 and b >= g + 20:
            blue.setdefault((i // 3) // w, []).append((i // 3) % w)
    band = sorted(y for y, xs in red.items() if len(xs) >= 30)
    if not band:
        return None
    top = bottom = band[0]
    for y in band[1:]:
        if y > bottom + 8:
            break
        bottom = y
    xs = [x for y in range(top, bottom + 1) for x in red.get(y, [])]
    # The fader's entry is a band of blue rows as tall as an entry; a thin blue bar above it (a
    # level drawn by an inline display) is not an entry.
    below = sorted(y for y, xs in blue.items() if len(xs) >= 30 and y > bottom)
    entry = None
    run_top = run_end = None
    for y in below:
        if run_end is not None and y == run_end + 1:
            run_end = y
        else:
            run_top = run_end = y
        if run_end - run_top + 1 >= 8:
            entry = run_top
            break
    return (min(xs), top, max(xs) - min(xs) + 1, bottom - top + 1), (entry if entry is not None else bottom + 1)


# --- Ardour --------------------------------------------------------------------------------------

class Ardour:
    runs = 0

    def __init__(self, session, out, title_regex):
        self.session, self.out, self.title = session, out, title_regex
        self.file = os.path.join(session, "kl24.ardour")
        Ardour.runs += 1
        self.run = Ardour.runs
        self.log = os.path.join(out, f"ardour-{self.run}.log")
        self.proc = None
        self.plugin = None
        self.shots = 0
        self.entry_at = None

    def start(self):
        started = time.monotonic()
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen(["ardour", self.file], stdout=log, stderr=subprocess.STDOUT,
                                         start_new_session=True)
        main = wait_for("Ardour's editor", lambda: windows("^kl24 - Ardour$"), 90, 0.25)
        if not main:
            self.shot("no-editor")
            raise RuntimeError(f"Ardour's editor window did not appear within 90 s (see {self.log})")
        self.main = main[0]
        # Ardour takes keys only once its editor has settled; Alt+M until the mixer strip shows.
        def mixer():
            pointer_to(*NEUTRAL)
            key("alt+m")
            self.entry_at = self.entry(wait=1.5)
            return self.entry_at
        if not wait_for("the mixer", mixer, 40, 0.5):
            self.shot("no-mixer")
            raise RuntimeError("the Mixer did not show the plug-in's entry in the strip after Alt+M")
        say(f"Ardour up with its mixer in {time.monotonic() - started:.1f} s")

    def shot(self, name):
        self.shots += 1
        path = os.path.join(self.out, f"ardour-{self.run}-{self.shots:02d}-{name}.png")
        subprocess.run(["import", "-silent", "-window", "root", path], capture_output=True)
        return path

    def entry_spot(self):
        """Where to double-click the plug-in's entry: found once, then kept, since a selected entry
        is drawn in other colours and the entry never moves in the strip."""
        if self.entry_at is None:
            self.entry_at = self.entry(wait=2)
        if self.entry_at is None:
            raise RuntimeError(f"the plug-in's entry is not in the mixer strip ({self.shot('no-entry')})")
        return self.entry_at

    def entry(self, wait=0.0):
        """The centre and box (x, y, w, h) of the plug-in's entry in the first strip, or None."""
        end = time.monotonic() + wait
        pointer_to(*NEUTRAL)   # an entry under the pointer is drawn lighter, with a tooltip
        while True:
            found = strip_layout(grab(os.path.join(self.out, ".strip.png"), STRIP_AREA))
            if found:
                box = found[0]
                box = (STRIP_AREA[0] + box[0], STRIP_AREA[1] + box[1], box[2], box[3])
                return box[0] + box[2] // 2, box[1] + 6, box
            if time.monotonic() > end:
                return None
            time.sleep(0.2)

    def alive(self):
        return self.proc.poll() is None

    # The transport through its buttons: they work whoever has the keyboard.
    def transport_button(self, which):
        g = geometry(self.main)
        positions = {"start": (60, 43), "play": (157, 43), "stop": (182, 43)}
        click(g[0] + positions[which][0], g[1] + positions[which][1])

    def rolling(self):
        g = geometry(self.main)
        rect = (g[0] + CLOCKS[0], g[1] + CLOCKS[1], CLOCKS[2], CLOCKS[3])
        a = grab(os.path.join(self.out, ".clock-a.png"), rect)
        time.sleep(0.5)
        b = grab(os.path.join(self.out, ".clock-b.png"), rect)
        return differing(a, b) > 0

    def play(self):
        self.transport_button("start")
        self.transport_button("play")
        if not wait_for("rolling", self.rolling, 5, 0.1):
            raise RuntimeError("Ardour's transport did not roll after a click on its play button")

    def stop(self):
        self.transport_button("stop")
        if wait_for("stopped", lambda: not self.rolling(), 5, 0.1) is None:
            raise RuntimeError("Ardour's transport did not stop after a click on its stop button")

    def menu(self, item):
        """Chooses Save or Quit from Ardour's Session menu with the mouse."""
        g = geometry(self.main)
        click(g[0] + 29, g[1] + 12)
        time.sleep(0.5)
        click(g[0] + 41, g[1] + {"Save": 112, "Quit": 494}[item])

    def save(self):
        before = os.path.getmtime(self.file)
        pointer_to(*NEUTRAL)
        key("ctrl+s")
        if not wait_for("saved", lambda: os.path.getmtime(self.file) != before, 10):
            # The keyboard may be held elsewhere: the Session menu's Save.
            self.menu("Save")
            if not wait_for("saved", lambda: os.path.getmtime(self.file) != before, 10):
                raise RuntimeError("Ctrl+S did not save the session")
        time.sleep(0.3)
        return ET.parse(self.file).getroot()

    def open_editor(self, panel_size):
        """Opens the plug-in window with a double-click on its entry; returns (seconds to a window,
        seconds to a painted panel), or raises."""
        if self.plugin and geometry(self.plugin):
            return 0.0, 0.0
        entry = self.entry_spot()
        started = time.monotonic()
        click(entry[0], entry[1], repeat=2)
        found = wait_for("the plug-in window", lambda: windows(self.title), 20, 0.05)
        if not found:
            self.shot("no-plugin-window")
            raise RuntimeError(f"no window named /{self.title}/ after a double-click on the strip's entry")
        opened = time.monotonic() - started
        self.plugin = found[0]
        run("xdotool", "windowmove", str(self.plugin), str(PLUGIN_AT[0]), str(PLUGIN_AT[1]))
        painted = wait_for("a painted panel", lambda: self.panel_painted(panel_size), 20, 0.05)
        if not painted:
            self.shot("unpainted")
            raise RuntimeError("the plug-in window never showed a painted panel")
        return opened, time.monotonic() - started

    def panel(self, size=None):
        """(x, y, w, h) of the plug-in's own window inside Ardour's: the largest child (or the one of SIZE)."""
        if not self.plugin:
            return None
        kids = [c for c in children(self.plugin) if c[3] > 100 and c[4] > 50]
        if size:
            kids = [c for c in kids if (c[3], c[4]) == size] or kids
        if not kids:
            return None
        best = max(kids, key=lambda c: (size is not None and (c[3], c[4]) == size, c[3] * c[4]))
        return best[1], best[2], best[3], best[4]

    def panel_painted(self, size):
        p = self.panel(size)
        if not p or (size and (p[2], p[3]) != size):
            return False
        shot = grab(os.path.join(self.out, ".panel.png"), (p[0], p[1], min(p[2], 300), min(p[3], 40)))
        return spread(shot) > 0.01

    def close_editor(self):
        entry = self.entry_spot()
        click(entry[0], entry[1], repeat=2)
        if wait_for("the window to close", lambda: not geometry(self.plugin), 5, 0.05):
            return
        # On a loaded machine the two clicks can reach Ardour too far apart to count as a double
        # click; one more try, as a user would.
        say(f"the window did not close after a double-click on the strip's entry ({self.shot('not-closed')}); once more")
        click(entry[0], entry[1], repeat=2)
        if not wait_for("the window to close", lambda: not geometry(self.plugin), 10, 0.05):
            raise RuntimeError("two double-clicks on the strip's entry did not close the plug-in window "
                               f"({self.shot('not-closed-twice')})")

    def cpu(self, seconds=SECONDS_FOR_CPU, windows=2):
        """Ardour's CPU in percent of one core, from /proc: the least of WINDOWS windows of SECONDS.
        Another process on the machine can only add to a window, never take from it."""
        figures = []
        for _ in range(windows):
            figures.append((self.cpu_once(seconds), self.busiest))
        figure, self.busiest = min(figures)
        return figure

    def cpu_once(self, seconds):
        """Ardour's CPU in percent of one core over SECONDS, from /proc."""
        def ticks(stat):
            with open(stat) as f:
                text = f.read()
            fields = text.rsplit(")", 1)[1].split()
            return text[text.index("(") + 1:text.rindex(")")], int(fields[11]) + int(fields[12])

        def threads():
            found = {}
            for task in glob.glob(f"/proc/{self.proc.pid}/task/*"):
                try:
                    found[task] = ticks(task + "/stat")
                except (OSError, ValueError):
                    pass
            return found
        pointer_to(*NEUTRAL)
        a, before, t0 = ticks(f"/proc/{self.proc.pid}/stat")[1], threads(), time.monotonic()
        time.sleep(seconds)
        b, after, t1 = ticks(f"/proc/{self.proc.pid}/stat")[1], threads(), time.monotonic()
        per_second = os.sysconf("SC_CLK_TCK") * (t1 - t0)
        # The busiest threads, to say where the time went when a figure is off.
        busy = sorted(((after[t][1] - before[t][1], after[t][0]) for t in after if t in before), reverse=True)
        self.busiest = ", ".join(f"{name} {100.0 * n / per_second:.1f} %" for n, name in busy[:4] if n > 0)
        return 100.0 * (b - a) / per_second

    def quit(self):
        """Quits through Ctrl+Q (the Session menu's Quit when the keyboard is held elsewhere),
        answering a save question with "Just quit"; returns (exit status, seconds, crash lines)."""
        started = time.monotonic()
        pointer_to(*NEUTRAL)
        key("ctrl+q")
        if wait_for("exit", lambda: not self.alive(), 5) is None:
            say("Ctrl+Q did not quit Ardour within 5 s (the keyboard is held elsewhere): Session > Quit")
            self.menu("Quit")
            if wait_for("exit", lambda: not self.alive(), 5) is None:
                # Ardour's question for a changed session; Return is its default, "Save and quit".
                self.shot("quit-question")
                key("Return")
        if wait_for("exit", lambda: not self.alive(), 30) is None:
            self.shot("no-quit")
            self.kill()
            return None, time.monotonic() - started, ["still running 35 s after Ctrl+Q"]
        with open(self.log, errors="replace") as f:
            crashes = [line.strip() for line in f if any(w in line for w in CRASH_WORDS)]
        return self.proc.returncode, time.monotonic() - started, crashes

    def kill(self):
        if self.proc and self.alive():
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()


# --- session file ------------------------------------------------------------------------------

def threshold_of(root, fmt):
    """(value, automation events as (time, value) pairs) of the plug-in's Threshold in a saved session."""
    for proc in root.iter("Processor"):
        if proc.get("type") not in ("lv2", "vst3"):
            continue
        control, events = None, []
        for c in proc.iter("Controllable"):
            name = (c.get("name") or "").lower()
            if name == "threshold" or name.endswith(":threshold") or c.get("symbol") == "threshold":
                control = c
                break
        if control is None:
            continue
        ids = {control.get("parameter"), control.get("id")}
        for alist in proc.iter("AutomationList"):
            aid = alist.get("automation-id") or ""
            number = aid.rsplit("-", 1)[-1]
            if number in ids or aid.endswith(":threshold") or aid in ids:
                text = (alist.findtext("events") or "").split()
                events = [(text[i], float(text[i + 1])) for i in range(0, len(text) - 1, 2)]
        return float(control.get("value")), events
    return None, []


def threshold_in_db(value, fmt):
    # The VST3's controls hold normalised values; its Threshold spans -60 to 0 dB linearly.
    return value if fmt == "lv2" else -60.0 + 60.0 * value


# --- checks --------------------------------------------------------------------------------------

def drag(x0, y0, dy, seconds):
    steps = max(12, int(seconds / 0.05))
    pointer_to(x0, y0)
    time.sleep(0.1)
    run("xdotool", "mousedown", "1")
    for i in range(1, steps + 1):
        run("xdotool", "mousemove", str(x0), str(int(y0 + dy * i / steps)))
        time.sleep(seconds / steps)
    run("xdotool", "mouseup", "1")
    time.sleep(0.3)


def at(panel, x, y, scale=1.0):
    return int(panel[0] + x * scale + 0.5), int(panel[1] + y * scale + 0.5)


def menu_item(x, y, n):
    """Right-clicks at x, y and clicks the Nth item of the window-size menu that opens. The
    plug-in's window leaves the keyboard to Ardour, so the item is clicked, not typed: the menu's
    heading and its five items sit at fixed fractions of its height, whatever the scale."""
    click(x, y, button=3)
    menus = wait_for("a menu", lambda: windows("^menu$"), 10)
    if not menus:
        raise RuntimeError(f"no popup menu opened on a right-click at {x},{y}")
    time.sleep(0.3)
    g = geometry(menus[-1])
    if not g:
        raise RuntimeError("the popup menu closed before an item was chosen")
    click(g[0] + g[2] // 2, g[1] + round(g[3] * (33 + (n - 1) * 20) / 126))
    wait_for("the menu to close", lambda: not windows("^menu$"), 5)


def kl24(session, out, fmt, snapshot, wanted):
    size = (PANEL_W, PANEL_H)
    title = "^Main: KL-24 Studio Compressor"
    cpu_never = None
    if "cpu" in wanted:
        # In an Ardour of its own on a copy of the session: rolling once writes the Touch lane's
        # guard points, and Ardour then plays them back into the control after every drag.
        copy = session + "-cpu"
        shutil.copytree(session, copy)
        daw = Ardour(copy, out, title)
        try:
            daw.start()
            daw.play()
            time.sleep(2)
            cpu_never = daw.cpu()
            busiest_never = daw.busiest
            daw.stop()
        finally:
            daw.kill()
        say(f"CPU playing, editor never opened: {cpu_never:.1f} % (busiest threads: {busiest_never})")
    daw = Ardour(session, out, title)
    try:
        daw.start()

        opened, painted = daw.open_editor(size)
        say(f"editor window in {opened:.2f} s, painted panel in {painted:.2f} s")
        panel = daw.panel(size)

        if "picture" in wanted:
            pointer_to(*NEUTRAL)
            time.sleep(1.5)   # the meters fall to rest while the transport is stopped
            mine = grab(os.path.join(out, "editor-in-ardour.png"), panel)
            refdir = os.path.join(out, "snapshot")
            subprocess.run([snapshot, "--page", "meter", "--scale", "100", "--seconds", "0", refdir],
                           capture_output=True, check=True)
            ref = os.path.join(refdir, "meter-100.png")
            w, h, _ = pixels(ref)
            if (w, h) != (panel[2], panel[3]):
                check("picture", False, f"the panel is {panel[2]}x{panel[3]}, kl24-snapshot's {w}x{h}")
            else:
                r = rmse(mine, ref)
                check("picture", r <= 0.02, f"RMSE {r:.4f} against kl24-snapshot's METER page (limit 0.02), "
                      f"{differing(mine, ref)} of {w * h} pixels differ")

        if "drag" in wanted:
            before, _ = threshold_of(daw.save(), fmt)
            drag(*at(panel, *THRESHOLD_KNOB), 100, 1.0)
            after, _ = threshold_of(daw.save(), fmt)
            shot = grab(os.path.join(out, "after-drag.png"), panel)
            if after is None:
                check("drag", False, "the saved session has no Threshold control for the plug-in")
            else:
                moved = threshold_in_db(before, fmt) - threshold_in_db(after, fmt)
                check("drag", moved >= 3.0, f"Ardour's Threshold control read {before:g} before the drag and "
                      f"{after:g} after it ({threshold_in_db(after, fmt):.1f} dB, moved {moved:.1f} dB, "
                      f"at least 3 dB wanted; the editor after the drag: {shot})")

        if "automation" in wanted:
            daw.play()
            time.sleep(0.5)
            drag(*at(panel, *THRESHOLD_KNOB), -60, 1.5)
            drag(*at(panel, *THRESHOLD_KNOB), 80, 1.5)
            daw.stop()
            value, events = threshold_of(daw.save(), fmt)
            values = [threshold_in_db(v, fmt) for _, v in events]
            distinct = len(set(round(v, 2) for v in values))
            span = (max(values) - min(values)) if values else 0.0
            check("automation", len(events) >= 10 and distinct >= 5 and span >= 3.0,
                  f"the Threshold lane (Touch) holds {len(events)} points, {distinct} distinct values"
                  + (f" from {min(values):.1f} to {max(values):.1f} dB" if values else "")
                  + " (at least 10 points, 5 values and 3 dB of span wanted)")

        if "space" in wanted:
            on_panel, on_bar = space_after_click(daw, at(panel, *METER_MARK))
            check("space", on_bar, "after a click on the editor's METER mark, Space "
                  + ("started" if on_bar else "did not start") + " Ardour's transport with the pointer on Ardour's "
                  "bar above the editor, and " + ("started" if on_panel else "did not start")
                  + " it with the pointer left on the editor")

        if "reopen" in wanted:
            daw.play()
            times, problems = [], []
            for cycle in range(1, 7):
                try:
                    daw.close_editor()
                    time.sleep(0.5)
                    opened, painted = daw.open_editor(size)
                    time.sleep(0.4)
                    p = daw.panel(size)
                    shot = grab(os.path.join(out, f"reopen-{cycle}.png"), p)
                    times.append(painted)
                    ref = os.path.join(out, "editor-in-ardour.png")
                    if os.path.exists(ref):
                        r = rmse(shot, ref)
                        if r > 0.06:
                            problems.append(f"cycle {cycle}: RMSE {r:.3f} against the first picture")
                except RuntimeError as e:
                    problems.append(f"cycle {cycle}: {e}")
                    break
                if not daw.alive():
                    problems.append(f"Ardour died in cycle {cycle}")
                    break
            daw.stop()
            check("reopen", not problems and daw.alive(),
                  f"{len(times)} closes and reopens while playing, painted in "
                  + ", ".join(f"{t:.2f}" for t in times) + " s"
                  + ("; " + "; ".join(problems) if problems else ""))

        if "cpu" in wanted:
            if daw.plugin and geometry(daw.plugin):
                daw.close_editor()
            daw.play()
            time.sleep(2)
            cpu_closed = daw.cpu()
            # A closed editor that still works costs the same in every window; a slower machine for
            # a while (another process's burst) passes. So a figure over the limit is taken again,
            # twice at most, a few seconds apart, and the lowest stands.
            for _ in range(2):
                if cpu_closed - cpu_never <= 1.0:
                    break
                say(f"CPU playing with the editor closed: {cpu_closed:.1f} % (busiest threads: {daw.busiest}); "
                    "measuring again")
                busiest = daw.busiest
                time.sleep(5)
                again = daw.cpu()
                if again >= cpu_closed:
                    daw.busiest = busiest
                cpu_closed = min(cpu_closed, again)
            daw.stop()
            check("cpu", cpu_closed - cpu_never <= 1.0,
                  f"Ardour's CPU playing: {cpu_never:.1f} % with the editor never opened, {cpu_closed:.1f} % "
                  f"with it closed after being open ({cpu_closed - cpu_never:+.1f} points, at most +1 wanted); "
                  f"busiest threads: {daw.busiest}")

        if "inline" in wanted:
            check("inline", *inline_display(daw))

        # Last but one: a window that does not follow leaves Ardour's window toggling stuck.
        if "resize" in wanted:
            daw.open_editor(size)
            seen = []
            ok = True
            for item, scale in ((5, 2.0), (2, 1.0)):
                p = daw.panel()
                current = p[2] / PANEL_W if p else 1.0
                x, y = at(p, *BARE_PANEL, current)
                g = geometry(daw.plugin)
                if not (g[0] <= x < g[0] + g[2] and g[1] <= y < g[1] + g[3]):
                    x, y = at(p, *BARE_PANEL, 1.0)
                menu_item(x, y, item)
                want = (round(PANEL_W * scale), round(PANEL_H * scale))
                def settled():
                    p2, g2 = daw.panel(want), geometry(daw.plugin)
                    return p2 and g2 and (p2[2], p2[3]) == want and g2[2] == want[0] and g2[3] >= want[1]
                wait_for("the window to follow", settled, 5, 0.1)
                time.sleep(0.5)
                p2, g2 = daw.panel(want), geometry(daw.plugin)
                daw.shot(f"resize-{int(scale * 100)}")
                good = bool(p2 and (p2[2], p2[3]) == want and g2[2] == want[0] and g2[3] >= want[1])
                ok = ok and good
                seen.append(f"at {int(scale * 100)} % the window is {g2[2]}x{g2[3]} and the panel "
                            f"{p2[2]}x{p2[3]} (wanted {want[0]}x{want[1]} plus Ardour's bar above)")
            check("resize", ok, "; ".join(seen))

        if "quit" in wanted:
            daw.open_editor(size)
            status, seconds, crashes = daw.quit()
            notes = []
            # Ardour 7.3 corrupts its own heap now and then while it tears a session down, with no
            # plug-in as well (ArdourTest.sh): such a quit is tried again in a new Ardour, and said.
            for attempt in range(2, 5):
                if not (crashes and all(any(w in c for w in HEAP_WORDS) for c in crashes)):
                    break
                notes.append(f"attempt {attempt - 1} crashed in Ardour's heap ({crashes[0]}), tried again")
                daw = Ardour(session, out, title)
                daw.start()
                daw.open_editor(size)
                status, seconds, crashes = daw.quit()
            check("quit", status == 0 and not crashes,
                  f"with the editor open, Ardour exited with status {status} after {seconds:.1f} s"
                  + ("; crash lines: " + " | ".join(crashes[:3]) if crashes else ", no crash message")
                  + ("; " + "; ".join(notes) if notes else ""))
    finally:
        daw.kill()


def space_after_click(daw, spot):
    """Whether Space rolls the transport after a click at SPOT in the editor: (with the pointer left
    there, with it moved onto Ardour's bar above the editor). Ardour gives the plug-in window the
    keyboard when it opens it; a key goes to the window below the pointer inside it, so only the
    second tells whether the editor took the keyboard for itself."""
    seen = []
    for where in ("panel", "bar"):
        click(*spot)
        if where == "bar":
            g = geometry(daw.plugin)
            pointer_to(g[0] + 8, g[1] + 4)
        key("space")
        rolled = bool(wait_for("rolling", daw.rolling, 3, 0.1))
        if rolled:
            daw.stop()
        seen.append(rolled)
    return seen[0], seen[1]


def inline_display(daw):
    """(shown, what was seen): what Ardour draws in the strip between the plug-in's name and the
    fader's entry, playing against stopped."""
    daw.play()
    time.sleep(2)
    a = grab(os.path.join(daw.out, "strip-playing-a.png"), STRIP_AREA)
    time.sleep(0.6)
    b = grab(os.path.join(daw.out, "strip-playing-b.png"), STRIP_AREA)
    daw.stop()
    time.sleep(2)
    c = grab(os.path.join(daw.out, "strip-stopped.png"), STRIP_AREA)
    layout = strip_layout(a)
    if not layout:
        return False, "the plug-in's entry is not in the strip"
    box, next_top = layout
    gap = next_top - (box[1] + box[3])
    if gap < 6:
        return False, (f"nothing between the plug-in's name ({box[2]}x{box[3]} px) and the fader's entry "
                       f"({gap} px apart)")
    region = f"{box[2]}x{gap - 2}+{box[0]}+{box[1] + box[3] + 1}"
    crops = []
    for shot in (a, b, c):
        crop = shot[:-4] + "-display.png"
        run("convert", shot, "-crop", region, "+repage", crop)
        crops.append(crop)
    moving, against_stopped = differing(crops[0], crops[1]), differing(crops[0], crops[2])
    shown = moving + against_stopped > 20
    return shown, (f"a {box[2]}x{gap - 2} px area drawn between the name and the fader; {moving} of its pixels "
                   f"change within 0.6 s while playing, {against_stopped} differ from the picture stopped "
                   f"(more than 20 changing wanted)")


def peer(session, out, name):
    daw = Ardour(session, out, "^Main: ")
    try:
        daw.start()
        daw.open_editor(None)
        time.sleep(2)
        idle = daw.cpu(windows=1)
        daw.play()
        time.sleep(2)
        playing = daw.cpu(windows=1)
        daw.stop()
        daw.shot("editor")
        p = daw.panel()
        on_panel, on_bar = space_after_click(daw, (p[0] + p[2] // 2, p[1] + p[3] // 2))
        say(f"{name}: after a click in the middle of its editor, Space "
            + ("started" if on_bar else "did not start") + " Ardour's transport with the pointer on Ardour's bar "
            "above the editor, and " + ("started" if on_panel else "did not start") + " it with the pointer left on the editor")
        changing, seen = inline_display(daw)
        say(f"{name}: Ardour's CPU with the editor open: stopped {idle:.1f} %, playing {playing:.1f} %")
        say(f"{name}: inline display in the strip: {seen}")
    finally:
        daw.kill()


def main():
    what = sys.argv[1]
    try:
        if what == "kl24":
            session, out, fmt, snapshot, wanted = sys.argv[2:7]
            kl24(session, out, fmt, snapshot, wanted.split(","))
        else:
            peer(*sys.argv[2:5])
    except Exception as e:  # the checks not run yet are reported as one failure, with the reason
        check("harness", False, f"{type(e).__name__}: {e}")
    failed = [n for n, ok in results if not ok]
    if what != "kl24" and not failed:
        return 0
    say(f"{len(results) - len(failed)} passed, {len(failed)} failed" + (": " + ", ".join(failed) if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
