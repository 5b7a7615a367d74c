// Screen filters of the VI output. They work in the console's own pixel grid
// (the source grid: "sourceResolution" pixels over the video image), so the
// effect follows the game's pixels whatever the window size and the
// resolution scale. The includer defines:
//   vec3 sourceColor(vec2 uv)  the video image at a texture coordinate, gamma applied
//   vec2 sourceToTexture       multiplies a source-grid position into a texture coordinate
//   vec2 sourceSize            the source grid's size in pixels
// Patterns fade out where a console pixel covers less than two window pixels,
// because finer stripes than that only alias.

const uint SCREEN_FILTER_NONE = 0u;
const uint SCREEN_FILTER_CRT = 1u;
const uint SCREEN_FILTER_SCANLINES = 2u;
const uint SCREEN_FILTER_LCD = 3u;
const uint SCREEN_FILTER_XBR = 4u;
const uint SCREEN_FILTER_XBRZ = 5u;
const uint SCREEN_FILTER_HQ2X = 6u;

// The colour of one console pixel, taken at its centre; positions beyond the
// picture repeat its edge so that the upscalers see no black frame.
vec3 sourcePixel(vec2 cell) {
    cell = clamp(cell, vec2(0.0), sourceSize - 1.0);
    return sourceColor((cell + 0.5) * sourceToTexture);
}

// How much of a pattern to show for a footprint of `footprint` console pixels
// per window pixel: all of it from two window pixels per console pixel, none
// at one.
float patternStrength(float footprint) {
    return clamp(1.0 / max(footprint, 1e-6) - 1.0, 0.0, 1.0);
}

// ---- Scanlines: darker rows towards the border of each console line. ----
vec3 filterScanlines(vec3 color, vec2 source, vec2 footprint) {
    float d = abs(fract(source.y) - 0.5) * 2.0;
    // The mean of the shading over a line is 1 - 0.65 / 3; the gain gives
    // most of that back so that the picture keeps its brightness.
    float shade = mix(1.0, 0.35, d * d) * 1.2;
    return color * mix(1.0, shade, patternStrength(footprint.y));
}

// ---- LCD: each console pixel is a cell with dark borders on all sides. ----
float lcdAxis(float f) {
    float edge = min(f, 1.0 - f);
    return mix(0.55, 1.0, smoothstep(0.0, 0.3, edge));
}

vec3 filterLCD(vec3 color, vec2 source, vec2 footprint) {
    float x = mix(1.0, lcdAxis(fract(source.x)), patternStrength(footprint.x));
    float y = mix(1.0, lcdAxis(fract(source.y)), patternStrength(footprint.y));
    return color * (x * y * mix(1.0, 1.12, max(patternStrength(footprint.x), patternStrength(footprint.y))));
}

// ---- CRT: Gaussian beams per console line (wider for brighter colours, so
// light glows into the gap between lines) and an aperture-grille mask of one
// red, green and blue stripe per console pixel. ----
vec3 crtBeam(vec3 color, float distance) {
    vec3 width = mix(vec3(0.30), vec3(0.45), color);
    vec3 x = distance / width;
    return color * exp(-0.5 * x * x);
}

vec3 crtMask(float phase) {
    // Distance of the phase from each stripe's centre, around the period.
    vec3 centres = vec3(1.0, 3.0, 5.0) / 6.0;
    vec3 d = abs(phase - centres);
    d = min(d, 1.0 - d);
    vec3 bump = max(vec3(0.0), 1.0 - d * 3.0);
    // The stripes cover a third of the period on average: 0.65 + 0.35 / 3.
    return mix(vec3(0.65), vec3(1.0), bump) / 0.7667;
}

vec3 filterCRT(vec2 uv, vec2 source, vec2 footprint) {
    float line = floor(source.y);
    float offset = fract(source.y) - 0.5;
    float strength = patternStrength(footprint.y);
    vec3 sum = vec3(0.0);
    for (int k = -1; k <= 1; k++) {
        float centre = clamp(line + float(k), 0.0, sourceSize.y - 1.0) + 0.5;
        vec3 color = sourceColor(vec2(uv.x, centre * sourceToTexture.y));
        sum += crtBeam(color, abs(offset - float(k)));
    }
    // A beam of mid-grey width integrates to about 0.94 of a line.
    vec3 beams = sum * 1.06;
    vec3 plain = sourceColor(uv);
    vec3 color = mix(plain, beams, strength);
    return color * mix(vec3(1.0), crtMask(fract(source.x)), patternStrength(footprint.x));
}

// ---- Colour comparisons of the upscalers, on luma and chroma. ----
vec3 toYUV(vec3 c) {
    return vec3(dot(c, vec3(0.299, 0.587, 0.114)), dot(c, vec3(-0.169, -0.331, 0.5)),
                dot(c, vec3(0.5, -0.419, -0.081)));
}

float colorDistance(vec3 a, vec3 b) {
    vec3 d = abs(toYUV(a) - toYUV(b));
    return 4.0 * d.x + d.y + d.z;
}

// How much of a window pixel at `p` (cell coordinates) lies beyond the line
// dot(n, p) = c, towards growing dot(n, p); the footprint gives the width of
// the window pixel in cell units.
float coverage(vec2 n, float c, vec2 p, vec2 footprint) {
    float width = max(dot(abs(n), footprint), 1e-6);
    return clamp((dot(n, p) - c) / width + 0.5, 0.0, 1.0);
}

// The 5x5 neighbourhood of the current console pixel, without its corners.
// Corner functions read it through a mirror `s` so that one rule set serves
// all four corners, written for the bottom-right one.
struct Neighbourhood {
    vec3 c[25];
};

vec3 nb(Neighbourhood n, ivec2 s, int x, int y) {
    return n.c[(y * s.y + 2) * 5 + (x * s.x + 2)];
}

Neighbourhood gatherNeighbourhood(vec2 cell) {
    Neighbourhood n;
    for (int y = -2; y <= 2; y++) {
        for (int x = -2; x <= 2; x++) {
            n.c[(y + 2) * 5 + (x + 2)] = (abs(x) == 2 && abs(y) == 2) ? vec3(0.0)
                                                                      : sourcePixel(cell + vec2(x, y));
        }
    }
    return n;
}

const ivec2 CORNERS[4] = ivec2[4](ivec2(1, 1), ivec2(-1, 1), ivec2(1, -1), ivec2(-1, -1));

// ---- xBR: an edge across the corner's two neighbours F and H (found by
// comparing weighted colour gradients along the two diagonals) cuts the
// corner of E at 45 degrees, or along a shallow or steep line when the edge
// runs on through G or C. ----
//      .  B  C  .
//   D  E  F  F4
//   G  H  I  I4
//      H5 I5
vec3 xbrCorner(Neighbourhood n, ivec2 s, vec2 f, vec2 footprint, vec3 result) {
    vec3 E = nb(n, s, 0, 0), F = nb(n, s, 1, 0), H = nb(n, s, 0, 1), I = nb(n, s, 1, 1);
    vec3 B = nb(n, s, 0, -1), C = nb(n, s, 1, -1), D = nb(n, s, -1, 0), G = nb(n, s, -1, 1);
    vec3 F4 = nb(n, s, 2, 0), I4 = nb(n, s, 2, 1), H5 = nb(n, s, 0, 2), I5 = nb(n, s, 1, 2);
    const float same = 0.02;
    bool eEF = colorDistance(E, F) < same, eEH = colorDistance(E, H) < same;
    if (eEF || eEH) return result;
    float across = colorDistance(E, C) + colorDistance(E, G) + colorDistance(I, F4) + colorDistance(I, H5) +
                   4.0 * colorDistance(H, F);
    float along = colorDistance(H, D) + colorDistance(H, I5) + colorDistance(F, I4) + colorDistance(F, B) +
                  4.0 * colorDistance(E, I);
    if (!(across < along)) return result;
    // Keep lone details whole: the edge must continue past the corner on one side.
    bool fContinues = colorDistance(F, B) >= same && colorDistance(F, C) >= same;
    bool hContinues = colorDistance(H, D) >= same && colorDistance(H, G) >= same;
    bool diagonalRun = colorDistance(E, I) < same && ((colorDistance(F, F4) >= same && colorDistance(F, I4) >= same) ||
                                                      (colorDistance(H, H5) >= same && colorDistance(H, I5) >= same));
    if (!(fContinues || hContinues || diagonalRun || colorDistance(E, G) < same || colorDistance(E, C) < same)) {
        return result;
    }
    vec2 p = f;  // position in E's cell, mirrored so that the corner is at (1, 1)
    float cut = coverage(vec2(1.0, 1.0), 1.5, p, footprint);
    float dFG = colorDistance(F, G), dHC = colorDistance(H, C);
    if (2.0 * dFG <= dHC && colorDistance(E, G) >= same && colorDistance(D, G) >= same) {
        cut = max(cut, coverage(vec2(1.0, 2.0), 2.0, p, footprint));  // shallow, through G's side
    }
    if (2.0 * dHC <= dFG && colorDistance(E, C) >= same && colorDistance(B, C) >= same) {
        cut = max(cut, coverage(vec2(2.0, 1.0), 2.0, p, footprint));  // steep, through C's side
    }
    vec3 colour = colorDistance(E, F) <= colorDistance(E, H) ? F : H;
    return mix(result, colour, cut);
}

// ---- xBRZ: each 2x2 block around a corner of E gets a blend type from its
// diagonal gradients, with a tolerance for near-equal colours; a dominant
// gradient blends along a line, a weak one where a neighbouring corner also
// blends only rounds the corner, and L-shapes keep their corner pixel. ----
const int BLEND_NONE = 0;
const int BLEND_NORMAL = 1;
const int BLEND_DOMINANT = 2;

bool xbrzEqual(vec3 a, vec3 b) { return colorDistance(a, b) < 0.12; }

// The blend type of E's corner towards s: the block E F / H I, with the ring
// around it.
int xbrzBlendType(Neighbourhood n, ivec2 s) {
    vec3 E = nb(n, s, 0, 0), F = nb(n, s, 1, 0), H = nb(n, s, 0, 1), I = nb(n, s, 1, 1);
    if ((E == F && H == I) || (E == H && F == I)) return BLEND_NONE;
    float across = colorDistance(E, nb(n, s, 1, -1)) + colorDistance(E, nb(n, s, -1, 1)) +
                   colorDistance(I, nb(n, s, 2, 0)) + colorDistance(I, nb(n, s, 0, 2)) + 4.0 * colorDistance(H, F);
    float along = colorDistance(H, nb(n, s, -1, 0)) + colorDistance(H, nb(n, s, 1, 2)) +
                  colorDistance(F, nb(n, s, 2, 1)) + colorDistance(F, nb(n, s, 0, -1)) + 4.0 * colorDistance(E, I);
    if (across < along && E != F && E != H) {
        return 3.6 * across < along ? BLEND_DOMINANT : BLEND_NORMAL;
    }
    return BLEND_NONE;
}

vec3 xbrzCorner(Neighbourhood n, ivec2 s, int blend, int blendColumn, int blendRow, vec2 f, vec2 footprint,
                vec3 result) {
    if (blend == BLEND_NONE) return result;
    vec3 E = nb(n, s, 0, 0), F = nb(n, s, 1, 0), H = nb(n, s, 0, 1), I = nb(n, s, 1, 1);
    vec3 B = nb(n, s, 0, -1), C = nb(n, s, 1, -1), D = nb(n, s, -1, 0), G = nb(n, s, -1, 1);
    bool lineBlend = blend == BLEND_DOMINANT ||
                     !((blendColumn != BLEND_NONE && !xbrzEqual(E, G)) || (blendRow != BLEND_NONE && !xbrzEqual(E, C)) ||
                       (!xbrzEqual(E, I) && xbrzEqual(G, H) && xbrzEqual(H, I) && xbrzEqual(I, F) &&
                        xbrzEqual(F, C)));
    vec3 colour = colorDistance(E, F) <= colorDistance(E, H) ? F : H;
    float cut;
    if (lineBlend) {
        float dFG = colorDistance(F, G), dHC = colorDistance(H, C);
        bool shallow = 2.2 * dFG <= dHC && E != G && D != G;
        bool steep = 2.2 * dHC <= dFG && E != C && B != C;
        cut = coverage(vec2(1.0, 1.0), 1.5, f, footprint);
        if (shallow) cut = max(cut, coverage(vec2(1.0, 2.0), 2.0, f, footprint));
        if (steep) cut = max(cut, coverage(vec2(2.0, 1.0), 2.0, f, footprint));
    } else {
        // Only the tip of the corner.
        cut = coverage(vec2(1.0, 1.0), 1.75, f, footprint);
    }
    return mix(result, colour, cut);
}

// ---- HQ2x: each console pixel becomes 2x2 quarters; a quarter blends the
// pixel with its two edge neighbours in fixed proportions when those two are
// alike and differ from it (a diagonal edge through the corner), judged with
// the classic luma and chroma thresholds. ----
bool hqDiffers(vec3 a, vec3 b) {
    vec3 d = abs(toYUV(a) - toYUV(b));
    return d.x > 48.0 / 255.0 || d.y > 7.0 / 255.0 || d.z > 6.0 / 255.0;
}

vec3 hqQuarter(Neighbourhood n, ivec2 s) {
    vec3 E = nb(n, s, 0, 0), F = nb(n, s, 1, 0), H = nb(n, s, 0, 1), I = nb(n, s, 1, 1);
    if (hqDiffers(F, H) || !hqDiffers(E, F)) return E;
    // Both edge neighbours alike and unlike E: the edge runs across this corner.
    if (hqDiffers(E, I)) return (2.0 * E + F + H) / 4.0;
    // E continues diagonally through the corner: only soften it.
    return (6.0 * E + F + H) / 8.0;
}

vec3 filterUpscale(uint filterKind, vec2 source, vec2 footprint) {
    vec2 cell = floor(source);
    vec2 f = source - cell;
    Neighbourhood n = gatherNeighbourhood(cell);
    vec3 result = nb(n, ivec2(1), 0, 0);
    if (filterKind == SCREEN_FILTER_HQ2X) {
        ivec2 s = ivec2(f.x < 0.5 ? -1 : 1, f.y < 0.5 ? -1 : 1);
        return hqQuarter(n, s);
    }
    if (filterKind == SCREEN_FILTER_XBR) {
        for (int i = 0; i < 4; i++) {
            ivec2 s = CORNERS[i];
            vec2 p = mix(f, 1.0 - f, lessThan(s, ivec2(0)));
            result = xbrCorner(n, s, p, footprint, result);
        }
        return result;
    }
    int blend[4];
    for (int i = 0; i < 4; i++) blend[i] = xbrzBlendType(n, CORNERS[i]);
    // The neighbouring corners of each corner: the one sharing its column
    // (judged against G in its mirror) and the one sharing its row (against C).
    for (int i = 0; i < 4; i++) {
        ivec2 s = CORNERS[i];
        vec2 p = mix(f, 1.0 - f, lessThan(s, ivec2(0)));
        result = xbrzCorner(n, s, blend[i], blend[i ^ 2], blend[i ^ 1], p, footprint, result);
    }
    return result;
}
