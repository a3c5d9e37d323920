#!/usr/bin/env python3
"""Every picture and link of the installed manual leads somewhere: local files exist, and every
#anchor names an id on its page. Usage: ManualLinks.py MANUAL_FOLDER; prints one line per fault."""
import pathlib
import sys
import urllib.parse
from html.parser import HTMLParser


class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids, self.refs = set(), []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        for name in ("href", "src"):
            if attrs.get(name):
                self.refs.append(attrs[name])


def main() -> int:
    folder = pathlib.Path(sys.argv[1])
    pages = {}
    for path in sorted(folder.glob("*.html")):
        page = Page()
        page.feed(path.read_text(encoding="utf-8"))
        pages[path.resolve()] = page
    faults = 0
    for path, page in pages.items():
        for ref in page.refs:
            parts = urllib.parse.urlsplit(ref)
            if parts.scheme in ("http", "https", "mailto"):
                continue
            target = (path.parent / urllib.parse.unquote(parts.path)).resolve() if parts.path else path
            if not target.exists():
                print("%s: %s leads to no file" % (path.name, ref))
                faults += 1
            elif parts.fragment and target in pages and parts.fragment not in pages[target].ids:
                print("%s: %s names no anchor of %s" % (path.name, ref, target.name))
                faults += 1
    if not pages:
        print("no pages in %s" % folder)
        faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
