"""Draws the UI's prompt font: key caps and controller symbols at the code points the
input code names for them, plus the printable ASCII characters (taken from Exo 2, so
texts such as "F13" or "L" followed by the shift symbol read in the same font).

    make_promptfont.py EXO2_COLLECTION OUT_TTF

Labels inside the symbols are Exo 2 Bold outlines; the rest is drawn here. The font
is under the SIL Open Font License like the Exo 2 outlines it contains.
"""
import math
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection

UPM = 1000
ASCENT, DESCENT = 800, -200
CENTRE_Y = 300          # vertical middle of every symbol
SIZE = 900              # height of a symbol
STROKE = 80             # line width of outlined symbols

exo = TTCollection(sys.argv[1])
regular, bold = exo.fonts[0], exo.fonts[1]
cap_height = bold["OS/2"].sCapHeight or 700


# --- drawing helpers (font units, y up; outer contours clockwise) -----------------

def polygon(pen, points, clockwise=True):
    area = sum(points[i][0] * points[(i + 1) % len(points)][1] - points[(i + 1) % len(points)][0] * points[i][1]
               for i in range(len(points)))
    if (area < 0) != clockwise:
        points = list(reversed(points))
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()


def circle(pen, cx, cy, r, clockwise=True):
    steps = 8
    half = math.pi / steps
    sign = -1 if clockwise else 1
    start = (cx, cy + r)
    pen.moveTo(start)
    for i in range(steps):
        a0 = math.pi / 2 + sign * 2 * half * i
        mid = a0 + sign * half
        a1 = a0 + sign * 2 * half
        rc = r / math.cos(half)
        pen.qCurveTo((cx + rc * math.cos(mid), cy + rc * math.sin(mid)), (cx + r * math.cos(a1), cy + r * math.sin(a1)))
    pen.closePath()


def ring(pen, cx, cy, r, width=STROKE):
    circle(pen, cx, cy, r, True)
    circle(pen, cx, cy, r - width, False)


def rounded_rect(pen, x0, y0, x1, y1, r, clockwise=True):
    r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)
    contour = [("line", (x0 + r, y1)), ("line", (x1 - r, y1)), ("curve", (x1, y1), (x1, y1 - r)),
               ("line", (x1, y0 + r)), ("curve", (x1, y0), (x1 - r, y0)), ("line", (x0 + r, y0)),
               ("curve", (x0, y0), (x0, y0 + r)), ("line", (x0, y1 - r)), ("curve", (x0, y1), (x0 + r, y1))]
    target = pen if clockwise else ReverseContourPen(pen)
    target.moveTo(contour[0][1])
    for step in contour[1:]:
        if step[0] == "line":
            target.lineTo(step[1])
        else:
            target.qCurveTo(step[1], step[2])
    target.closePath()


def rounded_frame(pen, x0, y0, x1, y1, r, width=STROKE):
    rounded_rect(pen, x0, y0, x1, y1, r, True)
    rounded_rect(pen, x0 + width, y0 + width, x1 - width, y1 - width, max(0, r - width), False)


def text_width(text, font=bold):
    cmap, hmtx = font.getBestCmap(), font["hmtx"]
    return sum(hmtx[cmap[ord(c)]][0] for c in text)


def label(pen, text, cx, cy, height, max_width, knockout=False, font=bold):
    """Exo 2 text centred on (cx, cy), its capitals `height` tall, at most `max_width` wide."""
    cmap, hmtx, glyphs = font.getBestCmap(), font["hmtx"], font.getGlyphSet()
    scale = height / cap_height
    total = text_width(text, font)
    if total * scale > max_width:
        scale = max_width / total
    x = cx - total * scale / 2
    y = cy - cap_height * scale / 2
    target = ReverseContourPen(pen) if knockout else pen
    for c in text:
        name = cmap[ord(c)]
        draw_decomposed(glyphs, name, TransformPen(target, (scale, 0, 0, scale, x, y)))
        x += hmtx[name][0] * scale


def draw_decomposed(glyph_set, name, pen):
    """Draws a glyph with its components resolved into plain outlines."""
    recording = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(recording)
    recording.replay(pen)


def triangle(pen, cx, cy, size, direction, clockwise=True):
    """A filled arrow head pointing "up", "down", "left" or "right"."""
    d = {"up": (0, 1), "down": (0, -1), "left": (-1, 0), "right": (1, 0)}[direction]
    tip = (cx + d[0] * size, cy + d[1] * size)
    side = (-d[1] * size, d[0] * size)
    back = (cx - d[0] * size * 0.6, cy - d[1] * size * 0.6)
    polygon(pen, [tip, (back[0] + side[0], back[1] + side[1]), (back[0] - side[0], back[1] - side[1])], clockwise)


# --- the symbols ------------------------------------------------------------------

glyphs = {}   # name -> (pen, advance)
cmap = {}


def symbol(code, advance=1000):
    def wrap(draw):
        pen = TTGlyphPen(None)
        draw(pen, advance)
        name = "uni%04X" % code
        glyphs[name] = (pen, advance)
        cmap[code] = name
        return draw
    return wrap


def face_button(code, letter):
    @symbol(code)
    def _(pen, w):
        circle(pen, w / 2, CENTRE_Y, SIZE / 2)
        label(pen, letter, w / 2, CENTRE_Y, SIZE * 0.5, SIZE * 0.6, knockout=True)


for code, letter in [(0x21A7, "A"), (0x21A6, "B"), (0x21A4, "X"), (0x21A5, "Y")]:
    face_button(code, letter)


def pill_button(code, text, width=1300, height=SIZE * 0.7, radius=None):
    @symbol(code, width)
    def _(pen, w):
        r = height / 2 if radius is None else radius
        rounded_rect(pen, 50, CENTRE_Y - height / 2, w - 50, CENTRE_Y + height / 2, r)
        label(pen, text, w / 2, CENTRE_Y, height * 0.5, w - 300, knockout=True)


pill_button(0x2198, "LB")
pill_button(0x2199, "RB")
for code in (0x2196, 0x21DC):
    pill_button(code, "LT", width=1100, height=SIZE, radius=280)
for code in (0x2197, 0x21DD):
    pill_button(code, "RT", width=1100, height=SIZE, radius=280)


@symbol(0x21FA)  # back / view
def _(pen, w):
    ring(pen, w / 2, CENTRE_Y, SIZE / 2)
    rounded_frame(pen, 280, CENTRE_Y - 150, 620, CENTRE_Y + 90, 40, 60)
    rounded_frame(pen, 380, CENTRE_Y - 60, 720, CENTRE_Y + 180, 40, 60)


@symbol(0x21FB)  # start / menu
def _(pen, w):
    ring(pen, w / 2, CENTRE_Y, SIZE / 2)
    for dy in (-140, 0, 140):
        rounded_rect(pen, 290, CENTRE_Y + dy - 35, 710, CENTRE_Y + dy + 35, 35)


@symbol(0x21F9)  # guide
def _(pen, w):
    ring(pen, w / 2, CENTRE_Y, SIZE / 2)
    circle(pen, w / 2, CENTRE_Y, SIZE / 4)


def dpad(code, arm):
    @symbol(code)
    def _(pen, w):
        c, a, t = w / 2, SIZE / 2, SIZE / 6   # centre, arm length, half arm width
        y = CENTRE_Y
        outline = [(c - t, y + a), (c + t, y + a), (c + t, y + t), (c + a, y + t), (c + a, y - t), (c + t, y - t),
                   (c + t, y - a), (c - t, y - a), (c - t, y - t), (c - a, y - t), (c - a, y + t), (c - t, y + t)]
        polygon(pen, outline, True)
        i = t - STROKE * 0.75
        inner = [(c - i, y + a - STROKE * 0.75), (c + i, y + a - STROKE * 0.75), (c + i, y + i),
                 (c + a - STROKE * 0.75, y + i), (c + a - STROKE * 0.75, y - i), (c + i, y - i),
                 (c + i, y - a + STROKE * 0.75), (c - i, y - a + STROKE * 0.75), (c - i, y - i),
                 (c - a + STROKE * 0.75, y - i), (c - a + STROKE * 0.75, y + i), (c - i, y + i)]
        polygon(pen, inner, False)
        arms = {"up": (c - i, y + t, c + i, y + a - STROKE * 0.75), "down": (c - i, y - a + STROKE * 0.75, c + i, y - t),
                "left": (c - a + STROKE * 0.75, y - i, c - t, y + i), "right": (c + t, y - i, c + a - STROKE * 0.75, y + i)}
        x0, y0, x1, y1 = arms[arm]
        polygon(pen, [(x0, y0), (x1, y0), (x1, y1), (x0, y1)], True)


dpad(0x219F, "up")
dpad(0x21A1, "down")
dpad(0x219E, "left")
dpad(0x21A0, "right")


def stick(code, side, direction=None):
    @symbol(code)
    def _(pen, w):
        r = SIZE / 2 if direction is None else SIZE * 0.36
        ring(pen, w / 2, CENTRE_Y, r)
        label(pen, side, w / 2, CENTRE_Y, r * 0.9, r)
        if direction:
            offset = {"up": (0, 1), "down": (0, -1), "left": (-1, 0), "right": (1, 0)}[direction]
            triangle(pen, w / 2 + offset[0] * (r + 90), CENTRE_Y + offset[1] * (r + 90), 90, direction)


stick(0x21BA, "L")
stick(0x21BB, "R")
# Axes: positive x is right, positive y is down.
for code, side, direction in [(0x21C0, "L", "right"), (0x21BC, "L", "left"), (0x21C2, "L", "down"), (0x21BE, "L", "up"),
                              (0x21C1, "R", "right"), (0x21BD, "R", "left"), (0x21C3, "R", "down"), (0x21BF, "R", "up")]:
    stick(code, side, direction)


def framed(code, text, width=1000, height=SIZE * 0.8):
    @symbol(code, width)
    def _(pen, w):
        rounded_frame(pen, 50, CENTRE_Y - height / 2, w - 50, CENTRE_Y + height / 2, 120)
        if text:
            label(pen, text, w / 2, CENTRE_Y, height * 0.45, w - 260)


framed(0x21E5, "M")
for i, code in enumerate((0x2276, 0x2277, 0x2278, 0x2279)):
    framed(code, "P%d" % (i + 1))
framed(0x21E7, "", width=1400, height=SIZE * 0.7)  # touchpad


# --- keyboard caps ----------------------------------------------------------------

def key(code, text, arrow=None):
    width = max(1000, int(text_width(text) * (SIZE * 0.42 / cap_height)) + 420) if text else 1000

    @symbol(code, width)
    def _(pen, w):
        rounded_frame(pen, 40, CENTRE_Y - SIZE / 2, w - 40, CENTRE_Y + SIZE / 2, 160, 70)
        if text:
            label(pen, text, w / 2, CENTRE_Y, SIZE * 0.42, w - 300)
        if arrow:
            triangle(pen, w / 2, CENTRE_Y - 30, 170, arrow)


for i in range(26):
    key(0xFF21 + i, chr(ord("A") + i))
for i in range(10):
    key(0xFF10 + i, str(i))
for i in range(12):
    key(0x2460 + i, "F%d" % (i + 1))
for code, text in [(0x242E, "Enter"), (0x242F, "Esc"), (0x242D, "Bksp"), (0x242B, "Tab"), (0x243A, "Space"),
                   (0x242C, "Caps"), (0x2430, "PrtSc"), (0x2431, "ScrLk"), (0x2432, "Pause"), (0x2434, "Ins"),
                   (0x2435, "Home"), (0x2436, "PgUp"), (0x2437, "Del"), (0x2438, "End"), (0x2439, "PgDn"),
                   (0x2433, "NumLk")]:
    key(code, text)
for code, direction in [(0x23F5, "right"), (0x23F4, "left"), (0x23F7, "down"), (0x23F6, "up")]:
    key(code, "", direction)


@symbol(0x2429)  # shift
def _(pen, w):
    rounded_frame(pen, 40, CENTRE_Y - SIZE / 2, w - 40, CENTRE_Y + SIZE / 2, 160, 70)
    c, y = w / 2, CENTRE_Y
    polygon(pen, [(c, y + 260), (c + 230, y + 20), (c + 100, y + 20), (c + 100, y - 240), (c - 100, y - 240),
                  (c - 100, y + 20), (c - 230, y + 20)], True)


# --- printable ASCII from Exo 2 Regular -------------------------------------------

exo_cmap, exo_hmtx, exo_glyphs = regular.getBestCmap(), regular["hmtx"], regular.getGlyphSet()
for code in range(0x20, 0x7F):
    if code not in exo_cmap:
        continue
    pen = TTGlyphPen(None)
    draw_decomposed(exo_glyphs, exo_cmap[code], pen)
    name = "ascii%02X" % code
    glyphs[name] = (pen, exo_hmtx[exo_cmap[code]][0])
    cmap[code] = name

notdef = TTGlyphPen(None)
rounded_frame(notdef, 100, 0, 600, 700, 0, 60)
glyphs[".notdef"] = (notdef, 700)

order = [".notdef"] + sorted(n for n in glyphs if n != ".notdef")
builder = FontBuilder(UPM, isTTF=True)
builder.setupGlyphOrder(order)
builder.setupCharacterMap(cmap)
builder.setupGlyf({name: glyphs[name][0].glyph() for name in order})
glyf = builder.font["glyf"]
metrics = {}
for name in order:
    g = glyf[name]
    g.recalcBounds(glyf)
    metrics[name] = (glyphs[name][1], getattr(g, "xMin", 0))
builder.setupHorizontalMetrics(metrics)
builder.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
builder.setupNameTable({"familyName": "promptfont", "styleName": "Regular",
                        "copyright": "Key caps and controller symbols drawn for Velmoran; letters from Exo 2 "
                                     "(Copyright 2013 The Exo 2 Project Authors), SIL Open Font License 1.1"})
builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, sTypoLineGap=0, usWinAscent=ASCENT,
                 usWinDescent=-DESCENT, usWeightClass=400, sCapHeight=700, sxHeight=500)
builder.setupPost()
builder.font["head"].created = builder.font["head"].modified = 0x7C25B080  # a fixed date: same bytes every time
builder.save(sys.argv[2])
