// Reducing painted pictures to 5-6-5, with error diffusion, and to 8-bit colour tables by median cut.
#include "content/reduce.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace content {
namespace {

using Rgb = std::array<float, 3>;

// Turns a painted image into a Picture of 5-6-5 texels, with a colour table and indices if asked.
// Reduce drives the work: Composite yields flat colours and a mask of clear texels, MedianCut
// picks a table from them when one is wanted, and Diffuse walks the picture and asks a callback
// for the colour to store. The mask is passed to each stage, so clear texels neither influence the
// table nor take part in diffusion. Preview goes the other way, from texels back to an image.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Rounds each channel to its 5 or 6 bits: a red of 128 becomes 15.56, so 16. The clamp is needed
// because diffused error can push a wanted colour below 0 or above 255.
std::uint16_t Nearest565(const Rgb& c) {
    int r = Clamp(int(std::lround(c[0] * 31.0f / 255.0f)), 0, 31);
    int g = Clamp(int(std::lround(c[1] * 63.0f / 255.0f)), 0, 63);
    int b = Clamp(int(std::lround(c[2] * 31.0f / 255.0f)), 0, 31);
    auto v = std::uint16_t((r << 11) | (g << 5) | b);
    // An opaque texel on the key would vanish in the game.
    if (v == kKey565) v = std::uint16_t((r << 11) | (62 << 5) | b);
    return v;
}

Rgb ToRgb(std::uint32_t c) { return {float((c >> 16) & 255), float((c >> 8) & 255), float(c & 255)}; }

// Each value from 0 to 15 occurs once, so a 4 by 4 block spreads its thresholds evenly.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The picture finished against its matte; cover below the threshold marks the key.
void Composite(const QImage& art, const ReduceOptions& o, std::vector<Rgb>& colour, std::vector<bool>& clear) {
    const int w = art.width(), h = art.height();
    if (!o.matte.empty() && int(o.matte.size()) != w * h) throw std::runtime_error("matte has the wrong size");
    colour.assign(size_t(w) * h, Rgb{});
    clear.assign(size_t(w) * h, false);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(art.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * w + x;
            QRgb p = row[x];
            float a = qAlpha(p) / 255.0f;
            Rgb m = o.matte.empty() ? Rgb{} : ToRgb(o.matte[i]);
            for (int c = 0; c < 3; ++c) {
                float s = float(c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p));
                // The source is premultiplied. Solid edges divide the alpha back out to get the
                // full paint colour, with a guard against dividing by zero; otherwise the matte
                // fills the uncovered share. With s = 64, a = 0.5 and a matte of 200, the results
                // are 128 and 164.
                colour[i][c] = o.solidEdges && a > 0 ? std::min(255.0f, s / a) : s + (1 - a) * m[c];
            }
            // Dithers the cut-out edge between the two limits. With limits of 0.25 and 0.75, the
            // thresholds run from about 0.27 to 0.73 across the block.
            double cut = o.keyBelow + (o.keyAbove - o.keyBelow) * (kBayer[y % 4][x % 4] + 0.5) / 16.0;
            clear[i] = o.keyed && (a < o.keyBelow || a < cut);
        }
    }
}

// Serpentine Floyd-Steinberg; `pick` maps a wanted colour to an index and its colour.
template <class Pick>
void Diffuse(int w, int h, std::vector<Rgb> colour, const std::vector<bool>& clear, Pick pick) {
    for (int y = 0; y < h; ++y) {
        // Rows alternate in direction, and spread mirrors dx to match, so error always moves ahead
        // of the walk and does not drift to one side.
        bool ltr = (y % 2) == 0;
        for (int k = 0; k < w; ++k) {
            int x = ltr ? k : w - 1 - k;
            size_t i = size_t(y) * w + x;
            if (clear[i]) continue;
            Rgb want = colour[i];
            Rgb got = pick(i, want);
            Rgb err{want[0] - got[0], want[1] - got[1], want[2] - got[2]};
            auto spread = [&](int dx, int dy, float f) {
                int nx = x + (ltr ? dx : -dx), ny = y + dy;
                if (nx < 0 || nx >= w || ny >= h) return;
                size_t j = size_t(ny) * w + nx;
                // Error meant for a clear texel or one beyond the border is dropped, not shared
                // among the other neighbours.
                if (clear[j]) return;
                // The colours are this function's own copy, so the error gathered here does not
                // reach the caller's vector.
                for (int c = 0; c < 3; ++c) colour[j][c] += err[c] * f;
            };
            spread(1, 0, 7 / 16.0f);
            spread(-1, 1, 3 / 16.0f);
            spread(0, 1, 5 / 16.0f);
            spread(1, 1, 1 / 16.0f);
        }
    }
}

struct Bin {
    std::uint16_t colour;
    std::uint32_t count;
};

// Expands to 8 bits first, so that the 5-bit and 6-bit channels can be compared on one scale. ch
// is 0 for red, 1 for green and 2 for blue.
int Channel(std::uint16_t c, int ch) {
    std::uint32_t e = Expand565(c);
    return int((e >> (16 - 8 * ch)) & 255);
}

// Median cut over the 5-6-5 colours the picture wants, weighted by how often each is wanted.
std::vector<std::uint16_t> MedianCut(const std::vector<Rgb>& colour, const std::vector<bool>& clear, int colours) {
    std::vector<std::uint32_t> counts(65536, 0);
    for (size_t i = 0; i < colour.size(); ++i)
        if (!clear[i]) ++counts[Nearest565(colour[i])];
    std::vector<Bin> bins;
    for (int c = 0; c < 65536; ++c)
        if (counts[c]) bins.push_back({std::uint16_t(c), counts[c]});
    if (bins.empty()) bins.push_back({0, 1});
    struct Box { size_t begin, end; };
    // Boxes are half-open ranges that together cover the bins without overlap, so sorting inside
    // one box leaves the others intact.
    std::vector<Box> boxes{{0, bins.size()}};
    auto range = [&](const Box& b, int ch) {
        int lo = 255, hi = 0;
        for (size_t i = b.begin; i < b.end; ++i) {
            int v = Channel(bins[i].colour, ch);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return hi - lo;
    };
    while (int(boxes.size()) < colours) {
        int best = -1, bestCh = 0;
        double bestScore = 0;
        for (size_t k = 0; k < boxes.size(); ++k) {
            if (boxes[k].end - boxes[k].begin < 2) continue;
            double weight = 0;
            for (size_t i = boxes[k].begin; i < boxes[k].end; ++i) weight += bins[i].count;
            for (int ch = 0; ch < 3; ++ch) {
                // Favours boxes that are both wide and popular, with a bonus for green. A range of
                // 100 and a weight of 400 score 2000, or 2400 in green.
                double score = range(boxes[k], ch) * std::sqrt(weight) * (ch == 1 ? 1.2 : 1.0);
                if (score > bestScore) { bestScore = score; best = int(k); bestCh = ch; }
            }
        }
        if (best < 0) break;
        Box b = boxes[size_t(best)];
        // The stable sort fixes the order of equal values, so the cut does not depend on the
        // library's sorting method.
        std::stable_sort(bins.begin() + long(b.begin), bins.begin() + long(b.end),
                         [&](const Bin& l, const Bin& r) { return Channel(l.colour, bestCh) < Channel(r.colour, bestCh); });
        double total = 0, half = 0;
        for (size_t i = b.begin; i < b.end; ++i) total += bins[i].count;
        size_t cut = b.begin + 1;
        // Cuts where at least half the weight lies to the left. Counts of 5, 1, 1, 1 are cut after
        // the first bin, since 5 * 2 >= 8. Stopping one short of the end leaves both sides with a
        // bin.
        for (size_t i = b.begin; i < b.end - 1; ++i) {
            half += bins[i].count;
            cut = i + 1;
            if (half * 2 >= total) break;
        }
        boxes[size_t(best)] = {b.begin, cut};
        boxes.push_back({cut, b.end});
    }
    std::vector<std::uint16_t> palette;
    for (const Box& b : boxes) {
        double sum[3] = {0, 0, 0}, n = 0;
        for (size_t i = b.begin; i < b.end; ++i) {
            for (int ch = 0; ch < 3; ++ch) sum[ch] += double(Channel(bins[i].colour, ch)) * bins[i].count;
            n += bins[i].count;
        }
        std::uint16_t c = Nearest565({float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)});
        // Averages of different boxes can round to the same colour. Duplicates are dropped, so the
        // table may be shorter than asked for.
        if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
    }
    return palette;
}

}  // namespace

Picture Reduce(const QImage& source, const ReduceOptions& o) {
    QImage art = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Picture p;
    p.width = art.width();
    p.height = art.height();
    p.keyed = o.keyed;
    p.paletted = o.paletted;
    std::vector<Rgb> colour;
    std::vector<bool> clear;
    Composite(art, o, colour, clear);
    if (o.keyed && !clear[0]) throw std::runtime_error("a keyed picture must be clear in its top-left corner");
    // Diffuse skips clear texels, so the key written here is what they keep.
    p.texels.assign(colour.size(), kKey565);

    if (!o.paletted) {
        Diffuse(p.width, p.height, colour, clear, [&](size_t i, const Rgb& want) {
            p.texels[i] = Nearest565(want);
            // Returns the stored colour, not the wanted one, so the rounding loss is what gets
            // diffused.
            return ToRgb(Expand565(p.texels[i]));
        });
        return p;
    }

    // The key takes entry 0 of a keyed table, leaving 255 colours so that the indices still fit in
    // a byte.
    std::vector<std::uint16_t> table = MedianCut(colour, clear, o.keyed ? 255 : 256);
    if (o.keyed) table.insert(table.begin(), kKey565);
    for (std::uint16_t c : table) p.palette.push_back(Expand565(c));
    std::vector<Rgb> entries;
    for (std::uint32_t c : p.palette) entries.push_back(ToRgb(c));
    p.indices.assign(colour.size(), 0);
    // Starting the search past the key keeps painted texels from being given index 0, which marks
    // the clear ones.
    const size_t first = o.keyed ? 1 : 0;
    Diffuse(p.width, p.height, colour, clear, [&](size_t i, const Rgb& want) {
        size_t best = first;
        float bestD = 1e30f;
        for (size_t k = first; k < entries.size(); ++k) {
            float dr = want[0] - entries[k][0], dg = want[1] - entries[k][1], db = want[2] - entries[k][2];
            // A weighted squared distance in which green counts most and blue least: a miss of 10
            // costs 400 in green, 300 in red and 200 in blue.
            float d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (d < bestD) { bestD = d; best = k; }
        }
        p.indices[i] = std::uint8_t(best);
        p.texels[i] = table[best];
        return entries[best];
    });
    return p;
}

QImage Preview(const Picture& p) {
    QImage out(p.width, p.height, QImage::Format_RGB32);
    for (int y = 0; y < p.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < p.width; ++x) {
            std::uint16_t t = p.texels[size_t(y) * p.width + x];
            if (p.keyed && t == kKey565)
                row[x] = ((x / 8 + y / 8) % 2) ? 0xFF9A9A9A : 0xFF646464;
            else
                row[x] = 0xFF000000 | Expand565(t);
        }
    }
    return out;
}

}  // namespace content
