/*
 * Builds each picture by painting shapes over one another into an RgbaImage that starts fully
 * transparent. A shape is a yes-or-no test on a point; FillShape counts how many sample points of
 * a pixel pass it, and Blend lays the paint over the pixel in that share, which is what smooths
 * the edges. Since later shapes cover earlier ones, the order of the fills is part of each
 * picture. The icon and the folder are described in small grid units and their tests divide pixel
 * coordinates by a scale, while the background is laid out directly in pixels.
 */
#include "frontend/Pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillow::frontend {

namespace {

// Colour with straight alpha, each part 0..1.
struct Paint {
    double r = 0, g = 0, b = 0, a = 1;
};

Paint Rgba(int r, int g, int b, int a = 255) {
    return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

// Clamping comes before the cast, so a blend result that rounding pushed just past 1 becomes 255
// instead of wrapping round. Rounds to nearest: 0.5 gives 127.5 and so 128.
std::uint8_t Byte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Source over destination, `coverage` of the pixel covered.
void Blend(RgbaImage& image, int x, int y, const Paint& source, double coverage) {
    const double sa = source.a * coverage;
    // Besides saving work, this keeps oa above zero, and mix divides by oa.
    if (sa <= 0) {
        return;
    }
    std::uint8_t* d = image.Pixel(x, y);
    const double da = d[3] / 255.0;
    // On an untouched pixel da is 0, so oa equals sa and mix returns the source colour itself: a
    // half-covered edge pixel keeps its full colour at half alpha and gets no dark fringe. On an
    // opaque pixel oa comes to 1 and the pixel stays opaque.
    const double oa = sa + da * (1 - sa);
    auto mix = [&](double s, std::uint8_t dv) {
        return (s * sa + dv / 255.0 * da * (1 - sa)) / oa;
    };
    d[0] = Byte(mix(source.r, d[0]));
    d[1] = Byte(mix(source.g, d[1]));
    d[2] = Byte(mix(source.b, d[2]));
    d[3] = Byte(oa);
}

double Squared(double dx, double dy) { return dx * dx + dy * dy; }

struct Box {
    double left, top, right, bottom;
};

// Fills the shape `inside` (a test on a point) within `box`, each pixel by
// the share of its n x n sample points inside, in the colour `paint` gives
// at the pixel's centre.
template <typename Inside, typename PaintAt>
void FillShape(RgbaImage& image, const Box& box, int n, Inside inside, PaintAt paint) {
    // Floor and ceil take in pixels the box only partly covers, and the clip to the image is what
    // lets Blend go without a bounds check. A box wholly outside leaves an empty range and draws
    // nothing.
    const int x0 = std::max(0, static_cast<int>(std::floor(box.left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(box.top)));
    const int x1 = std::min(image.width, static_cast<int>(std::ceil(box.right)));
    const int y1 = std::min(image.height, static_cast<int>(std::ceil(box.bottom)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            int hits = 0;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    // Samples sit at the centres of an n x n subdivision: n = 1 tests just the
                    // pixel's centre, n = 4 tests offsets 0.125, 0.375, 0.625 and 0.875. With n =
                    // 4, 8 hits give a coverage of 0.5.
                    hits += inside(x + (i + 0.5) / n, y + (j + 0.5) / n) ? 1 : 0;
                }
            }
            if (hits > 0) {
                Blend(image, x, y, paint(x + 0.5, y + 0.5), static_cast<double>(hits) / (n * n));
            }
        }
    }
}

// One colour for the whole shape. A Paint argument selects this overload as the more specialized
// one; the lambda passed on below selects the general one, so the call does not recurse.
template <typename Inside>
void FillShape(RgbaImage& image, const Box& box, int n, Inside inside, const Paint& paint) {
    FillShape(image, box, n, inside, [&](double, double) { return paint; });
}

double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    // t is where the point projects onto the segment, 0 at a and 1 at b; a segment of zero length
    // counts as the point a. The clamp makes the ends round: for (0,0)-(4,0) and the point (6,0),
    // t = 1.5 becomes 1 and the distance is 2.
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

struct Point {
    double x, y;
};

// Even-odd test of a closed polygon.
template <std::size_t N>
bool InsidePolygon(const Point (&p)[N], double x, double y) {
    bool inside = false;
    // j trails i by one and starts at the last vertex, so the closing edge is tested too.
    for (std::size_t i = 0, j = N - 1; i < N; j = i++) {
        // An edge counts when exactly one of its ends lies below y. That skips horizontal edges,
        // so the division has no zero divisor, and counts a vertex shared by a rising pair of
        // edges once.
        if ((p[i].y > y) != (p[j].y > y) &&
            x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) {
            inside = !inside;
        }
    }
    return inside;
}

// The line is centred on the edges, 2 * halfWidth wide, with rounded corners; halfWidth is in the
// polygon's own units.
template <std::size_t N>
bool OnPolygonOutline(const Point (&p)[N], double x, double y, double halfWidth) {
    for (std::size_t i = 0, j = N - 1; i < N; j = i++) {
        if (DistanceToSegment(x, y, p[j].x, p[j].y, p[i].x, p[i].y) <= halfWidth) {
            return true;
        }
    }
    return false;
}

// Inside a rounded rectangle.
bool InsideRoundedRect(double x, double y, double left, double top, double width, double height,
                       double radius) {
    if (x < left || y < top || x > left + width || y > top + height) {
        return false;
    }
    // The nearest point of the rectangle shrunk by the radius. Along the straight sides this
    // accepts everything the check above let through; only corners are cut. For 2.5, 2.5, 27, 27
    // and radius 5, the point (3, 3) is measured from (7.5, 7.5), about 6.4 away, so it is
    // outside. The radius must not exceed half of either side, or clamp gets its bounds reversed.
    const double cx = std::clamp(x, left + radius, left + width - radius);
    const double cy = std::clamp(y, top + radius, top + height - radius);
    return std::hypot(x - cx, y - cy) <= radius;
}

}  // namespace

RgbaImage::RgbaImage(int w, int h)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}

RgbaImage BackgroundPicture() {
    RgbaImage image(kBackgroundWidth, kBackgroundHeight);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* p = image.Pixel(x, y);
            // The opaque base goes first; every disc and ring blended over it then leaves alpha at
            // 255.
            p[0] = 19, p[1] = 153, p[2] = 209, p[3] = 255;
        }
    }

    // Soft lighter discs, then thin rings; a fixed set so the picture never changes.
    struct Disc {
        int x, y, r, alpha;
    };
    static constexpr Disc discs[] = {
        {120, 90, 110, 34}, {560, 140, 150, 26}, {330, 420, 180, 22}, {690, 520, 95, 30},
        {60, 520, 120, 28}, {420, 40, 70, 36},   {250, 250, 60, 40},  {600, 360, 80, 32},
    };
    for (const Disc& d : discs) {
        // A radial gradient that fades out at the rim: no edge to smooth.
        const Paint centre = Rgba(120, 205, 245, d.alpha);
        const Paint outer = Rgba(90, 190, 240, d.alpha / 2);
        auto paint = [&](double x, double y) {
            // t runs from 0 at the centre to 1 at the rim. Alpha falls to half by t = 0.75, then
            // to nothing: for the first disc 34, 17, 8.5 at t = 0.875, and 0 at the rim. That is
            // why one sample a pixel is enough below.
            const double t = std::sqrt(Squared(x - d.x, y - d.y)) / d.r;
            Paint p;
            if (t <= 0.75) {
                const double k = t / 0.75;
                p = {centre.r + (outer.r - centre.r) * k, centre.g + (outer.g - centre.g) * k,
                     centre.b + (outer.b - centre.b) * k, centre.a + (outer.a - centre.a) * k};
            } else {
                p = outer;
                p.a = outer.a * std::max(0.0, (1 - t) / 0.25);
            }
            return p;
        };
        // Squared distances decide inside and outside: the points and radii
        // are exact in binary, so they decide as the distances would, at a
        // tenth of the cost (the picture is drawn at every start).
        const double r2 = double(d.r) * d.r;
        FillShape(
            image, {d.x - d.r - 1.0, d.y - d.r - 1.0, d.x + d.r + 1.0, d.y + d.r + 1.0}, 1,
            [&](double x, double y) { return Squared(x - d.x, y - d.y) <= r2; }, paint);
    }
    struct Ring {
        int x, y, r, width, alpha;
    };
    static constexpr Ring rings[] = {
        {120, 90, 150, 6, 40},  {560, 140, 190, 4, 36}, {330, 420, 220, 8, 26},
        {690, 520, 130, 5, 40}, {60, 520, 160, 3, 44},  {250, 250, 95, 4, 46},
        {600, 360, 115, 3, 40}, {420, 40, 100, 5, 34},  {470, 300, 280, 2, 34},
    };
    for (const Ring& ring : rings) {
        const double inner = ring.r - ring.width / 2.0;
        const double outer = ring.r + ring.width / 2.0;
        const double inner2 = inner * inner;
        const double outer2 = outer * outer;
        // One pixel of margin on both sides of the band. The 4 x 4 samples lie at most about 0.53
        // from the pixel's centre, so a pixel skipped by this test could not have had a hit.
        const double near2 = (inner - 1) * (inner - 1);
        const double far2 = (outer + 1) * (outer + 1);
        const Paint paint = Rgba(160, 220, 250, ring.alpha);
        // Only pixels near the band are sampled.
        const int x0 = std::max(0, static_cast<int>(ring.x - outer - 1));
        const int x1 = std::min(image.width, static_cast<int>(ring.x + outer + 2));
        const int y0 = std::max(0, static_cast<int>(ring.y - outer - 1));
        const int y1 = std::min(image.height, static_cast<int>(ring.y + outer + 2));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const double d2 = Squared(x + 0.5 - ring.x, y + 0.5 - ring.y);
                if (d2 < near2 || d2 > far2) {
                    continue;
                }
                // The box is exactly one pixel, so each pixel near the band is blended at most
                // once per ring.
                FillShape(
                    image, {double(x), double(y), x + 1.0, y + 1.0}, 4,
                    [&](double px, double py) {
                        const double dd2 = Squared(px - ring.x, py - ring.y);
                        return dd2 >= inner2 && dd2 <= outer2;
                    },
                    paint);
            }
        }
    }
    return image;
}

RgbaImage IconPicture(int size) {
    // A size out of range is changed, not refused, so the picture may differ from the size asked
    // for; its width and height tell the real one.
    size = std::clamp(size, 16, 256);
    RgbaImage image(size, size);
    // The motif is laid out on a 32 x 32 grid and scaled.
    const double s = size / 32.0;
    const int n = size <= 64 ? 8 : 4;  // samples per pixel side
    const Box all{0, 0, double(size), double(size)};

    // Blue rounded square with a yellow rim: the window's two colours.
    const Paint top = Rgba(72, 184, 240);
    const Paint bottom = Rgba(20, 120, 190);
    FillShape(
        image, all, n,
        [&](double x, double y) { return InsideRoundedRect(x / s, y / s, 2.5, 2.5, 27, 27, 5); },
        [&](double, double y) {
            // Measured over the full 32 units, while the square spans 2.5 to 29.5, so t goes from
            // about 0.08 to 0.92 and the end colours are approached but not reached.
            const double t = std::clamp(y / s / 32.0, 0.0, 1.0);
            return Paint{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                         top.b + (bottom.b - top.b) * t, 1};
        });
    FillShape(
        image, all, n,
        [&](double x, double y) {
            // A band 2 units wide along the sides: the outer square without the area the blue fill
            // has taken, so no sample point belongs to both.
            return InsideRoundedRect(x / s, y / s, 0.5, 0.5, 31, 31, 7) &&
                   !InsideRoundedRect(x / s, y / s, 2.5, 2.5, 27, 27, 5);
        },
        Rgba(233, 220, 63));

    // A white quaver: two heads joined by a beam.
    const Paint white = Rgba(255, 255, 255);
    const double angle = -20 * std::numbers::pi / 180;
    auto head = [&](double cx, double cy) {
        // Captures by copy, because cx and cy are gone once head returns.
        return [=](double x, double y) {
            const double dx = x / s - cx;
            const double dy = y / s - cy;
            const double u = dx * std::cos(angle) + dy * std::sin(angle);
            const double v = -dx * std::sin(angle) + dy * std::cos(angle);
            // An ellipse with half-axes 4 and 3. As y grows downwards, the angle of -20 degrees
            // lifts its right end.
            return (u * u) / 16 + (v * v) / 9 <= 1;
        };
    };
    FillShape(image, all, n, head(11, 22), white);
    FillShape(image, all, n, head(22, 19), white);
    FillShape(
        image, all, n,
        [&](double x, double y) {
            const double u = x / s;
            const double v = y / s;
            // The two stems, 2 units wide. Their tops lie inside the beam drawn next and their
            // feet run into the heads, so the white parts join without a gap.
            return (u >= 13.2 && u <= 15.2 && v >= 8 && v <= 21) ||
                   (u >= 24.2 && u <= 26.2 && v >= 5 && v <= 18);
        },
        white);
    static constexpr Point beam[] = {{13.2, 7}, {26.2, 4}, {26.2, 8}, {13.2, 11}};
    FillShape(
        image, all, n, [&](double x, double y) { return InsidePolygon(beam, x / s, y / s); },
        white);
    return image;
}

RgbaImage FolderGlyph(int size) {
    RgbaImage image(size, size);
    const Box all{0, 0, static_cast<double>(size), static_cast<double>(size)};
    // Drawn on a 16-unit grid scaled to the size, so that every size is sharp.
    const double unit = size / 16.0;
    const Paint rim = Rgba(150, 120, 20);
    // The half-unit coordinates matter: with a line half a unit to each side, the edge at 1.5
    // covers 1 to 2, which at size 16 is exactly one pixel column.
    static constexpr Point back[] = {{1.5, 3.5},  {6.5, 3.5},   {8.0, 5.0},
                                     {14.5, 5.0}, {14.5, 13.5}, {1.5, 13.5}};
    static constexpr Point front[] = {{1.5, 6.5}, {14.5, 6.5}, {14.5, 13.5}, {1.5, 13.5}};
    FillShape(
        image, all, 8,
        [unit](double x, double y) { return InsidePolygon(back, x / unit, y / unit); },
        Rgba(240, 200, 80));
    FillShape(
        image, all, 8,
        [unit](double x, double y) { return OnPolygonOutline(back, x / unit, y / unit, 0.5); },
        rim);
    // Must follow the back's outline: the front panel paints over the inner half of that line from
    // 6.5 down, and its own outline then redraws the shared sides.
    FillShape(
        image, all, 8,
        [unit](double x, double y) { return InsidePolygon(front, x / unit, y / unit); },
        Rgba(252, 225, 120));
    FillShape(
        image, all, 8,
        [unit](double x, double y) { return OnPolygonOutline(front, x / unit, y / unit, 0.5); },
        rim);
    return image;
}

}  // namespace quillow::frontend
