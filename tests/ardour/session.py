#!/usr/bin/env python3
"""Audio files and session-file edits for the Ardour checks, with Python's standard library only.

  session.py signal OUT_DIR NAME SECONDS KIND     NAME.wav (stereo), NAME-L.wav and NAME-R.wav (mono),
                                                  float WAV; KIND input, key or silence
  session.py region SESSION.ardour TRACK L.wav R.wav
        puts the two mono files on the track's playlist as one stereo region at the start, without
        fades, and makes the session range that length (Ardour 7's Lua cannot import audio)
  session.py compare A.wav B.wav TOLERANCE [SKIP]   largest sample difference, after SKIP frames of A
  session.py levels EXPORT.wav INPUT.wav SPLIT      gain before and after SPLIT seconds
  session.py delay IN.wav OUT.wav FRAMES           the file delayed by FRAMES, same length
  session.py gain EXPORT.wav INPUT.wav MOST         the overall gain, at most MOST dB
"""
import array
import math
import os
import re
import shutil
import struct
import sys
import xml.etree.ElementTree as ET

RATE = 48000
SUPERCLOCK = 282240000  # Ardour 7's superclock ticks per second, as its session files state


def write_wav(path, channels, frames):
    data = array.array("f", frames)
    if sys.byteorder != "little":
        data.byteswap()
    body = data.tobytes()
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(body)) + b"WAVEfmt ")
        f.write(struct.pack("<IHHIIHH", 16, 3, channels, RATE, RATE * 4 * channels, 4 * channels, 32))
        f.write(b"data" + struct.pack("<I", len(body)) + body)


def read_wav(path):
    """(channels, interleaved floats) of a 32-bit float WAV, whatever other chunks it has."""
    with open(path, "rb") as f:
        raw = f.read()
    at, channels, data = 12, 0, None
    while at + 8 <= len(raw):
        tag, size = raw[at:at + 4], struct.unpack("<I", raw[at + 4:at + 8])[0]
        if tag == b"fmt ":
            fmt, channels = struct.unpack("<HH", raw[at + 8:at + 12])
            bits = struct.unpack("<H", raw[at + 22:at + 24])[0]
            if bits != 32 or fmt not in (3, 0xFFFE):
                sys.exit(f"{path}: not a 32-bit float WAV")
        elif tag == b"data":
            data = array.array("f", raw[at + 8:at + 8 + size])
            if sys.byteorder != "little":
                data.byteswap()
        at += 8 + size + (size & 1)
    if data is None:
        sys.exit(f"{path}: no audio data")
    return channels, data


def signal(out_dir, name, seconds, kind):
    """NAME.wav (stereo) and NAME-L.wav, NAME-R.wav (mono), quiet at both ends. The input: bursts,
    swells and a bass line at levels below and above every threshold; the key: kick-like thumps
    four times a second; silence."""
    frames = int(seconds * RATE)
    left, right = [], []
    for i in range(frames):
        t = i / RATE
        edge = min(1.0, t / 0.05, (seconds - t) / 0.05)
        if kind == "input":
            burst = math.exp(-25.0 * (t % 0.5)) * (0.9 if int(t * 2) % 2 == 0 else 0.35)
            bass = 0.25 * math.sin(2 * math.pi * 55 * t) * (0.5 + 0.5 * math.sin(2 * math.pi * 0.3 * t))
            l = edge * (burst * math.sin(2 * math.pi * 190 * t) + bass)
            r = edge * (0.8 * burst * math.sin(2 * math.pi * 2400 * t + 1.0) + bass)
        elif kind == "key":
            beat = t % 0.25
            l = r = edge * 0.9 * math.exp(-18.0 * beat) * math.sin(2 * math.pi * 60 * beat)
        else:
            l = r = 0.0
        left.append(l)
        right.append(r)
    os.makedirs(out_dir, exist_ok=True)
    stereo = [x for pair in zip(left, right) for x in pair]
    write_wav(os.path.join(out_dir, name + ".wav"), 2, stereo)
    write_wav(os.path.join(out_dir, name + "-L.wav"), 1, left)
    write_wav(os.path.join(out_dir, name + "-R.wav"), 1, right)


def region(session_file, track, left, right):
    tree = ET.parse(session_file)
    root = tree.getroot()
    counter = int(root.get("id-counter"))

    def next_id():
        nonlocal counter
        counter += 1
        return str(counter)

    # Ardour made the one interchange folder with the session; the sources go there.
    interchange = os.path.join(os.path.dirname(session_file), "interchange")
    folder = os.path.join(interchange, os.listdir(interchange)[0], "audiofiles")
    os.makedirs(folder, exist_ok=True)
    sources = root.find("Sources")
    source_ids = []
    frames = 0
    for path in (left, right):
        base = os.path.basename(path)
        shutil.copyfile(path, os.path.join(folder, base))
        channels, data = read_wav(path)
        frames = len(data) // channels
        sid = next_id()
        source_ids.append(sid)
        ET.SubElement(sources, "Source", {"name": base, "take-id": "", "type": "audio", "flags": "", "id": sid,
                                         "timestamp": "0", "natural-position": "a0", "captured-for": "",
                                         "channel": "0", "origin": "", "gain": "1"})

    # As Ardour writes a recorded take: a whole-file region in the session's list, and a region on
    # the track's playlist, both without fades (which would change the first and last samples).
    route = next(r for r in root.iter("Route") if r.get("name") == track)
    playlist = next(p for p in root.find("Playlists") if p.get("id") == route.get("audio-playlist"))
    length = f"a{frames * (SUPERCLOCK // RATE)}"
    for parent, whole in ((root.find("Regions"), "1"), (playlist, "0")):
        attributes = {"name": track + " audio", "muted": "0", "opaque": "1", "locked": "0", "automatic": "0",
                      "whole-file": whole, "import": "0", "external": "0", "hidden": "0", "position-locked": "0",
                      "start": "a0", "length": length + "@a0", "sync-position": "a0", "ancestral-start": "a0",
                      "ancestral-length": "a0@a0", "stretch": "1", "shift": "1", "layering-index": "0",
                      "envelope-active": "0", "default-fade-in": "0", "default-fade-out": "0",
                      "fade-in-active": "0", "fade-out-active": "0", "scale-amplitude": "1", "id": next_id(),
                      "type": "audio", "first-edit": "nothing", "channels": "2"}
        for n, sid in enumerate(source_ids):
            attributes[f"source-{n}"] = sid
            attributes[f"master-source-{n}"] = sid
        ET.SubElement(parent, "Region", attributes)

    locations = root.find("Locations")
    for location in list(locations):
        if "IsSessionRange" in location.get("flags", ""):
            locations.remove(location)
    ET.SubElement(locations, "Location", {"id": next_id(), "name": "session", "start": "a0", "end": length,
                                         "flags": "IsSessionRange", "locked": "0", "timestamp": "0", "cue": "0"})
    root.set("id-counter", str(counter))
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)


def gain(export, source, most):
    """Overall gain of the export against its input, which must be at most MOST dB."""
    ce, de = read_wav(export)
    cs, ds = read_wav(source)
    n = min(len(de), len(ds))
    ratio = math.sqrt(sum(x * x for x in de[:n]) / sum(x * x for x in ds[:n]))
    print(f"gain {20 * math.log10(ratio):.2f} dB")
    if 20 * math.log10(ratio) > most:
        sys.exit(f"the gain is above {most} dB")


def delay(source, target, frames):
    """The file delayed by FRAMES frames (silence first), same length."""
    channels, data = read_wav(source)
    shift = frames * channels
    write_wav(target, channels, ([0.0] * shift + list(data))[:len(data)])


def compare(a, b, tolerance, skip):
    ca, da = read_wav(a)
    cb, db = read_wav(b)
    if ca != cb:
        sys.exit(f"{a} has {ca} channels, {b} {cb}")
    da = da[skip * ca:]
    n = min(len(da), len(db))
    if n < 0.9 * len(db):
        sys.exit(f"{a} holds {len(da) // ca} frames after {skip} skipped, {b} {len(db) // cb}")
    worst, where = 0.0, 0
    for i in range(n):
        d = abs(da[i] - db[i])
        if d > worst:
            worst, where = d, i
    peak = max(abs(x) for x in db[:n]) if n else 0.0
    print(f"largest difference {worst:.3g} ({20 * math.log10(worst) if worst > 0 else -math.inf:.1f} dBFS) "
          f"at frame {where // ca}, over {n // ca} frames; reference peak {peak:.3g}")
    if worst > tolerance:
        sys.exit(f"difference {worst:.3g} above the tolerance {tolerance}")


def levels(export, source, split):
    """Gain of the export against its input before and after SPLIT seconds (threshold automation)."""
    ce, de = read_wav(export)
    cs, ds = read_wav(source)

    def rms(data, channels, start, end):
        part = data[int(start * RATE) * channels:int(end * RATE) * channels]
        return math.sqrt(sum(x * x for x in part) / max(1, len(part)))

    before = rms(de, ce, 0.1, split - 0.1) / rms(ds, cs, 0.1, split - 0.1)
    after = rms(de, ce, split + 0.3, 2 * split - 0.1) / rms(ds, cs, split + 0.3, 2 * split - 0.1)
    print(f"gain {20 * math.log10(before):.2f} dB before the threshold moves, {20 * math.log10(after):.2f} dB after")
    if not (-1.0 < 20 * math.log10(before) < 1.0):
        sys.exit("the export is compressed before the automation lowers the threshold")
    if not 20 * math.log10(after) < -6.0:
        sys.exit("the lowered threshold does not compress the export")


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "signal":
        signal(sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5])
    elif command == "region":
        region(*sys.argv[2:6])
    elif command == "levels":
        levels(sys.argv[2], sys.argv[3], float(sys.argv[4]))
    elif command == "gain":
        gain(sys.argv[2], sys.argv[3], float(sys.argv[4]))
    elif command == "delay":
        delay(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif command == "compare":
        compare(sys.argv[2], sys.argv[3], float(sys.argv[4]), int(sys.argv[5]) if len(sys.argv) > 5 else 0)
    else:
        sys.exit(__doc__)
