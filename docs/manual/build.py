#!/usr/bin/env python3
"""Builds the HTML manual from manual.md with Python-Markdown (Debian: python3-markdown).

Usage: build.py SOURCE_FOLDER OUTPUT_FOLDER VERSION NOTICE_FILE...

Writes OUTPUT_FOLDER/index.html (the manual, with its table of contents), notices.html (the
licence texts of everything the binaries carry, one NOTICE_FILE after the other, each given as
TITLE=PATH) and style.css. The pictures are drawn into OUTPUT_FOLDER/pictures by the build.
"""
import html
import pathlib
import shutil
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


def manual(source: pathlib.Path, version: str) -> str:
    text = (source / "manual.md").read_text(encoding="utf-8").replace("@VERSION@", version)
    converter = markdown.Markdown(
        extensions=["toc", "tables", "fenced_code", "attr_list", "def_list"],
        extension_configs={"toc": {"toc_depth": "2-3"}},
    )
    body = converter.convert(text).replace("</h1>", '</h1>\n<p class="version">Version %s</p>' % html.escape(version), 1)
    nav = '<nav class="toc"><p class="toc-title">Contents</p>\n' + converter.toc + "</nav>\n"
    return PAGE.format(title="KL-24 Studio Compressor " + version + " manual",
                       body=nav + '<main>\n' + body + "\n</main>")


def notices(version: str, files: list[str]) -> str:
    parts = ["<main>", "<h1>KL-24 Studio Compressor " + html.escape(version) + ": licences and notices</h1>",
             '<p><a href="index.html">Back to the manual</a>. The same texts are installed as plain '
             "files in the folder above this one.</p>", "<ul>"]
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
    (output / "index.html").write_text(manual(source, version), encoding="utf-8")
    (output / "notices.html").write_text(notices(version, sys.argv[4:]), encoding="utf-8")
    shutil.copyfile(source / "style.css", output / "style.css")
    return 0


if __name__ == "__main__":
    sys.exit(main())
