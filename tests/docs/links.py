"""Every relative link and picture of the Markdown files named leads somewhere: the file or folder
exists in the repository, and a #fragment names a heading of the Markdown file it points into,
as GitHub makes a heading's anchor. Addresses with a scheme (https:, mailto:) are left alone:
the check never goes on the network.

Usage: /usr/bin/python3 tests/docs/links.py ROOT FILE.md...
Prints each link that leads nowhere and exits with 1 when there is one.
"""

import collections
import html.parser
import os
import re
import sys
import urllib.parse

from markdown_it import MarkdownIt

PARSER = MarkdownIt("commonmark").enable("table")


def tokens(text):
    """Every token of a Markdown text, those inside a paragraph or a cell among them."""
    def walk(items):
        for token in items:
            yield token
            if token.children:
                yield from walk(token.children)
    return walk(PARSER.parse(text))


class Addresses(html.parser.HTMLParser):
    """The href and src of the HTML written into the Markdown."""

    def __init__(self):
        super().__init__()
        self.found = []

    def handle_starttag(self, tag, attrs):
        self.found += [value for name, value in attrs if name in ("href", "src") and value]


def addresses(text):
    for token in tokens(text):
        if token.type == "link_open":
            yield token.attrs["href"]
        elif token.type == "image":
            yield token.attrs["src"]
        elif token.type in ("html_inline", "html_block"):
            parser = Addresses()
            parser.feed(token.content)
            yield from parser.found


def anchors(text):
    """The anchors of a Markdown text's headings: lower case, what is neither a letter, a digit,
    a blank, - nor _ left out, blanks made -, a repeated one numbered -1, -2 and on."""
    seen = collections.Counter()
    found = set()
    items = list(tokens(text))
    for at, token in enumerate(items):
        if token.type != "heading_open":
            continue
        title = "".join(child.content for child in items[at + 1].children
                        if child.type in ("text", "code_inline"))
        slug = re.sub(r"[^\w\- ]", "", title.strip().lower()).replace(" ", "-")
        found.add(slug if seen[slug] == 0 else "%s-%d" % (slug, seen[slug]))
        seen[slug] += 1
    return found


def faults(root, path):
    with open(path, encoding="utf-8") as file:
        text = file.read()
    for address in addresses(text):
        parts = urllib.parse.urlsplit(address)
        if parts.scheme or parts.netloc:
            continue
        target = urllib.parse.unquote(parts.path)
        if target.startswith("/"):
            target = os.path.join(root, target.lstrip("/"))
        elif target:
            target = os.path.join(os.path.dirname(path), target)
        else:
            target = path
        target = os.path.realpath(target)
        if os.path.commonpath([target, os.path.realpath(root)]) != os.path.realpath(root):
            yield "%s: %s leads out of the repository" % (path, address)
        elif not os.path.exists(target):
            yield "%s: %s: no such file" % (path, address)
        elif parts.fragment and target.endswith(".md"):
            with open(target, encoding="utf-8") as file:
                if urllib.parse.unquote(parts.fragment) not in anchors(file.read()):
                    yield "%s: %s: no such heading" % (path, address)


def main(root, paths):
    found = [fault for path in paths for fault in faults(root, path)]
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip().split("\n\n")[1])
    sys.exit(main(sys.argv[1], sys.argv[2:]))
