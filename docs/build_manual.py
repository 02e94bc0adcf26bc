#!/usr/bin/env python3
"""Makes the operator's manual: one Markdown file into one HTML page that opens in any browser,
with the pictures it shows copied beside it.

    build_manual.py --version 1.0.0 docs/bruksanvisning.md <out-dir>

Fails, and writes nothing, on a picture the page shows that is not there.
"""

import argparse
import html
import os
import re
import shutil
import sys

import markdown

STYLE = """
body { font-family: "Segoe UI", "Liberation Sans", "DejaVu Sans", Arial, sans-serif;
       max-width: 52em; margin: 2em auto; padding: 0 1em; line-height: 1.45; color: #1a1a1a; }
h1 { border-bottom: 2px solid #c9c95f; padding-bottom: .2em; }
h2 { margin-top: 2em; border-bottom: 1px solid #ddd; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #bbb; padding: .35em .6em; vertical-align: top; text-align: left; }
th { background: #f3f3d8; }
code { background: #f4f4f4; padding: 0 .2em; }
img { max-width: 100%; border: 1px solid #ccc; }
.version { color: #555; }
nav.toc { background: #fafaf0; border: 1px solid #e5e5c0; padding: .5em 1.5em; }
@media print { nav.toc { display: none; } body { max-width: none; } }
"""

PAGE = """<!DOCTYPE html>
<html lang="sv">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>{style}</style>
</head>
<body>
<p class="version">Läckageprovning version {version}</p>
{body}
</body>
</html>
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("source")
    parser.add_argument("out_dir")
    args = parser.parse_args()

    with open(args.source, encoding="utf-8") as f:
        text = f.read()
    converter = markdown.Markdown(extensions=["tables", "toc", "sane_lists"],
                                  extension_configs={"toc": {"title": "Innehåll"}})
    body = converter.convert(text)
    body = body.replace('<div class="toc">', '<nav class="toc">', 1)
    if '<nav class="toc">' in body:
        body = re.sub(r'(<nav class="toc">.*?</ul>\s*)</div>', r"\1</nav>", body, count=1,
                      flags=re.S)
    title_match = re.search(r"<h1[^>]*>(.*?)</h1>", body, re.S)
    title = re.sub(r"<[^>]+>", "", title_match.group(1)) if title_match else "Bruksanvisning"

    source_dir = os.path.dirname(os.path.abspath(args.source))
    pictures = sorted(set(re.findall(r'<img[^>]*\ssrc="([^"]+)"', body)))
    missing = [p for p in pictures if not os.path.isfile(os.path.join(source_dir, p))]
    if missing:
        sys.exit("build_manual: the manual shows pictures that are not there: " +
                 ", ".join(missing))

    os.makedirs(args.out_dir, exist_ok=True)
    for picture in pictures:
        target = os.path.join(args.out_dir, picture)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(source_dir, picture), target)
    page = PAGE.format(title=html.escape(html.unescape(title)), style=STYLE,
                       version=html.escape(args.version), body=body)
    out = os.path.join(args.out_dir, "bruksanvisning.html")
    with open(out + ".part", "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(out + ".part", out)
    write_chapter_pages(body, args.out_dir)


CHAPTER = """<!DOCTYPE html>
<html lang="sv">
<head>
<meta charset="utf-8">
<title>{title}</title>
<meta http-equiv="refresh" content="0; url=../bruksanvisning.html#{anchor}">
</head>
<body>
<p><a href="../bruksanvisning.html#{anchor}">{title}</a></p>
</body>
</html>
"""


def write_chapter_pages(body, out_dir):
    """One small page per chapter, kapitel/<anchor>.html, that leads into the manual at the
    chapter: the program opens these on F1, since a file handed to a browser with an anchor loses
    the anchor on Windows."""
    folder = os.path.join(out_dir, "kapitel")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for anchor, heading in re.findall(r'<h[1-3] id="([^"]+)"[^>]*>(.*?)</h[1-3]>', body, re.S):
        title = html.escape(html.unescape(re.sub(r"<[^>]+>", "", heading)))
        with open(os.path.join(folder, anchor + ".html"), "w", encoding="utf-8") as f:
            f.write(CHAPTER.format(title="Bruksanvisning: " + title, anchor=anchor))


if __name__ == "__main__":
    main()
