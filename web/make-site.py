#!/usr/bin/env python3
"""Puts the page around the built program: the site is plain files any static server hands out.

    make-site.py --page WEB_DIR --icons ICON_DIR --site SITE_DIR

SITE_DIR already holds plume.js, plume.wasm and plume.data; this adds index.html, page.js, the
icons, the web app manifest and the service worker, whose cache is named after a hash of every
file, so a new build replaces the copy a player keeps for offline play. Exit 0 done, 1 failed.
"""
import argparse
import hashlib
import json
import os
import shutil
import sys

PAGE_FILES = ["index.html", "page.js"]
ICONS = ["icon-192.png", "icon-512.png", "icon-maskable-512.png"]
PROGRAM = ["plume.js", "plume.wasm", "plume.data"]


def main():
    p = argparse.ArgumentParser(description="Assemble the page's site.")
    p.add_argument("--page", required=True)
    p.add_argument("--icons", required=True)
    p.add_argument("--site", required=True)
    p.add_argument("--version", default="1.0.0")
    a = p.parse_args()
    for name in PROGRAM:
        if not os.path.isfile(os.path.join(a.site, name)):
            print(f"make-site: {name} is missing from {a.site}", file=sys.stderr)
            return 1
    for name in PAGE_FILES:
        shutil.copyfile(os.path.join(a.page, name), os.path.join(a.site, name))
    for name in ICONS:
        shutil.copyfile(os.path.join(a.icons, name), os.path.join(a.site, name))
    manifest = {
        "name": "Plume", "short_name": "Plume",
        "description": "Draw the two arms of a crane claw; drop the prize into the goal hole.",
        "start_url": "./", "scope": "./", "display": "fullscreen", "orientation": "landscape",
        "background_color": "#18324a", "theme_color": "#18324a", "version": a.version,
        "icons": [{"src": "icon-192.png", "sizes": "192x192", "type": "image/png"},
                  {"src": "icon-512.png", "sizes": "512x512", "type": "image/png"},
                  {"src": "icon-maskable-512.png", "sizes": "512x512", "type": "image/png", "purpose": "maskable"}],
    }
    with open(os.path.join(a.site, "manifest.webmanifest"), "w") as f:
        json.dump(manifest, f, indent=1)
        f.write("\n")
    files = ["./"] + PAGE_FILES + PROGRAM + ICONS + ["manifest.webmanifest"]
    digest = hashlib.sha256()
    for name in files[1:]:
        with open(os.path.join(a.site, name), "rb") as f:
            digest.update(name.encode() + b"\0" + f.read())
    with open(os.path.join(a.page, "sw.js.in")) as f:
        sw = f.read().replace("@VERSION@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(files))
    with open(os.path.join(a.site, "sw.js"), "w") as f:
        f.write(sw)
    print(f"make-site: {a.site} ({len(files) + 1} files)", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
