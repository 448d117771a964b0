#!/usr/bin/env python3
"""Prints what a TrueType file holds for glyphs, read with fontTools.

Usage: font_glyph_info.py FONT WHAT ARG...
  glyph CHAR      -> "id=N data=HEX advance=A bearing=L components=ID,ID"
  count           -> "glyphs=N long_loca=0|1"
  without TAG OUT -> writes the font without that table to OUT
"""
import sys

from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
what = sys.argv[2]
if what == "count":
    print("glyphs=%d long_loca=%d" % (font["maxp"].numGlyphs, font["head"].indexToLocFormat))
elif what == "glyph":
    name = font.getBestCmap()[ord(sys.argv[3])]
    gid = font.getGlyphID(name)
    loca = font["loca"]
    raw = font.reader["glyf"][loca[gid]:loca[gid + 1]]
    advance, bearing = font["hmtx"][name]
    glyph = font["glyf"][name]
    components = []
    if glyph.isComposite():
        components = [font.getGlyphID(c.glyphName) for c in glyph.components]
    print("id=%d data=%s advance=%d bearing=%d components=%s" %
          (gid, raw.hex(), advance, bearing, ",".join(str(c) for c in components)))
elif what == "without":
    del font[sys.argv[3]]
    font.save(sys.argv[4])
