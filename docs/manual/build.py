#!/usr/bin/env python3
"""Builds the HTML manual from manual.md with Python-Markdown (Debian: python3-markdown).

Usage: build.py SOURCE_FOLDER OUTPUT_FOLDER VERSION NOTICE_FILE...

Writes OUTPUT_FOLDER/index.html (the manual, with its table of contents), notices.html (the
licence texts of everything the binaries carry, one NOTICE_FILE after the other, each given as
TITLE=PATH) and style.css. The pictures are drawn into OUTPUT_FOLDER/pictures by the build
before this runs; each is shown at its size at 96 pixels per inch, so that a picture drawn with
twice the pixels (and a pHYs chunk saying 192 per inch) is shown at half its pixel size.
"""
import html
import pathlib
import re
import shutil
import struct
import sys

import markdown

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<link rel="stylesheet" href="style.css">
</head>
<body>
{body}
</body>
</html>
"""


def png_size(path: pathlib.Path) -> tuple[int, int, int]:
    """Width and height in pixels and the pixel density (1 for 96 per inch, 2 for 192) of a PNG file."""
    data = path.read_bytes()
    width, height = struct.unpack(">II", data[16:24])
    density = 1
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"pHYs":
            x, y, unit = struct.unpack(">IIB", data[at + 8:at + 17])
            if unit == 1 and x == y:
                density = max(1, round(x / (96 / 0.0254)))
            break
        if kind == b"IDAT":
            break
        at += 12 + length
    return width, height, density


def size_pictures(body: str, output: pathlib.Path) -> str:
    """Gives each local picture its width and height as shown; a paragraph of a picture alone gets
    the class "picture"."""
    def sized(match: re.Match) -> str:
        tag, source = match.group(0), match.group(1)
        path = output / source
        if "://" in source or not path.is_file() or path.suffix != ".png":
            return tag
        width, height, density = png_size(path)
        return tag.replace("<img ", '<img width="%d" height="%d" ' % (width // density, height // density), 1)

    body = re.sub(r'<img [^>]*src="([^"]+)"[^>]*>', sized, body)
    return re.sub(r"<p>(<img [^>]*>)</p>", r'<p class="picture">\1</p>', body)


def manual(source: pathlib.Path, output: pathlib.Path, version: str) -> str:
    text = (source / "manual.md").read_text(encoding="utf-8").replace("@VERSION@", version)
    converter = markdown.Markdown(
        extensions=["toc", "tables", "fenced_code", "attr_list", "def_list"],
        extension_configs={"toc": {"toc_depth": "2-3"}},
    )
    body = converter.convert(text).replace("</h1>", '</h1>\n<p class="version">Version %s</p>' % html.escape(version), 1)
    body = size_pictures(body, output)
    nav = '<nav class="toc"><p class="toc-title">Contents</p>\n' + converter.toc + "</nav>\n"
    return PAGE.format(title="KL-24 Studio Compressor " + version + " manual",
                       body=nav + '<main>\n' + body + "\n</main>")


def notices(version: str, files: list[str]) -> str:
    parts = ["<main>", "<h1>KL-24 Studio Compressor " + html.escape(version) + ": licences and notices</h1>",
             '<p><a href="index.html">Back to the manual</a>. This page holds every text in full.</p>',
             "<p>Installed, the same texts are also plain files in the folder that holds the manual's folder: "
             "<code>/usr/share/doc/kl24-studio-compressor/</code> from the Debian package, "
             "<code>~/.local/share/doc/kl24-studio-compressor/</code> for a user install "
             "(<code>share/doc/kl24-studio-compressor/</code> under any other prefix), where <code>copyright</code> "
             "says which text belongs to which part. In the source tree, the project's licence is the file "
             "<code>LICENSE</code> at its top and that summary is <code>resources/linux/copyright</code>; the "
             "texts of the fonts and of JUCE come with their sources, which <code>scripts/setup.sh</code> "
             "fetches.</p>", "<ul>"]
    sections = []
    for number, item in enumerate(files):
        title, _, path = item.partition("=")
        anchor = "text-%d" % number
        parts.append('<li><a href="#%s">%s</a></li>' % (anchor, html.escape(title)))
        text = pathlib.Path(path).read_text(encoding="utf-8", errors="replace")
        sections.append('<h2 id="%s">%s</h2>\n<pre class="licence">%s</pre>' % (anchor, html.escape(title), html.escape(text)))
    parts.append("</ul>")
    return PAGE.format(title="KL-24 Studio Compressor: licences and notices",
                       body="\n".join(parts + sections) + "\n</main>")


def main() -> int:
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, output, version = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3]
    output.mkdir(parents=True, exist_ok=True)
    (output / "index.html").write_text(manual(source, output, version), encoding="utf-8")
    (output / "notices.html").write_text(notices(version, sys.argv[4:]), encoding="utf-8")
    shutil.copyfile(source / "style.css", output / "style.css")
    return 0


if __name__ == "__main__":
    sys.exit(main())
