/*
 * Draws a report as one SVG document, built up as a string and returned whole. svgPlot opens the
 * root element, writes the report's name and appends the two panels, each given the y of its
 * frame's top edge. A panel first settles its scale, then calls axes for the frame and labels, and
 * then adds its shapes, which lie over the frame because SVG paints in document order. Horizontal
 * places in both panels come from the same left edge and plot width, so the frames line up.
 */
#include "verify/svgPlot.h"

#include <algorithm>

#include "console/console.h"
#include "console/utf8.h"

namespace {

// Layout: two panels one above the other, in SVG user units.
constexpr double width = 800, panelHeight = 220, left = 70, right = 20, top = 60, gap = 70;
// 800 - 70 - 20 = 710 units across. The 40 units taken from each panel's height leave room under
// the frame for the end labels, 14 below it, and the axis label, 28 below it.
constexpr double plotWidth = width - left - right;
constexpr double plotHeight = panelHeight - 40;
// The share of the frame's height that 100 % reaches, so that the line stays inside it.
constexpr double fullShare = 0.85;

// Text as SVG holds it: valid UTF-8, with the characters markup gives a meaning escaped.
std::string escaped(const std::string& bytes) {
    std::string text;
    // The bytes are made valid UTF-8 first and escaped one at a time after that. This cannot split
    // a character: each byte of a multi-byte sequence is 0x80 or above and so never equals one of
    // the four ASCII characters.
    for (char c : asUtf8(bytes)) {
        switch (c) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        case '"': text += "&quot;"; break;
        default: text += c;
        }
    }
    return text;
}

// Both means and the decision, over the loads, weighted by their pages.
CycleMeans meanCycles(const RecordingReport& report) {
    CycleMeans sum;
    double weight = 0;
    for (const LoadRecord& load : report.loads) {
        // One is added so that a load with no pages still counts: loads of 3 and 0 pages weigh 4
        // and 1.
        double pages = static_cast<double>(load.pages.size()) + 1;
        sum.zero += load.cycles.zero * pages;
        sum.one += load.cycles.one * pages;
        weight += pages;
    }
    // Without loads the weight stays 0, and the division is left out.
    if (weight > 0) {
        sum.zero /= weight;
        sum.one /= weight;
    }
    return sum;
}

// The label goes into the markup as it stands, so callers must pass text without markup
// characters. It sits centred 4 units above the line's top end.
std::string verticalMark(const char* id, double x, double y, const char* colour, const char* label) {
    return formatted("<line id=\"%s\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>\n"
                     "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" fill=\"%s\" text-anchor=\"middle\">%s</text>\n",
                     id, x, y, x, y + plotHeight, colour, x, y - 4, colour, label);
}

// A panel's frame, its title, and its axes with their units: x from 0 to `xEnd`, y named.
std::string axes(double y, const char* title, const std::string& xLabel, const std::string& xEnd, const char* yLabel) {
    // The y label is turned about its own anchor point, so it reads upwards and stays centred on
    // the frame's height. Titles and labels are not escaped here.
    return formatted("<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\" "
                     "transform=\"rotate(-90 %.1f %.1f)\">%s</text>\n",
                     left - 42, y + plotHeight / 2, left - 42, y + plotHeight / 2, yLabel) +
           formatted("<text x=\"%.1f\" y=\"%.1f\" font-size=\"13\">%s</text>\n"
                     "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#888\"/>\n"
                     "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\">0</text>\n"
                     "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"end\">%s</text>\n"
                     "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\">%s</text>\n",
                     left, y - 16, title, left, y, plotWidth, plotHeight, left, y + plotHeight + 14, left + plotWidth,
                     y + plotHeight + 14, xEnd.c_str(), left + plotWidth / 2, y + plotHeight + 28, xLabel.c_str());
}

std::string histogramPanel(const RecordingReport& report, double y) {
    const CycleHistogram& counts = report.histogram;
    // The last bin in use sets the width, the fullest one the height. `most` starts at 1 so that
    // it is a valid divisor whatever the counts.
    size_t last = 0;
    uint64_t most = 1;
    for (size_t i = 0; i < counts.size(); ++i) {
        if (counts[i]) last = i;
        most = std::max(most, counts[i]);
    }
    CycleMeans means = meanCycles(report);
    // Bin i is drawn from i - 0.5 to i + 0.5, so two more than the last bin keeps its right half
    // inside the frame; the mean of the ones gets the same room. With a last bin of 40 and a mean
    // of 36.4 the span is max(42, 38) = 42.
    double span = static_cast<double>(std::max<size_t>(last + 2, static_cast<size_t>(means.one) + 2));
    double usPerSample = report.raw ? 0 : 1e6 / report.sampleRate;  // a raw stream has no cycles
    auto xOf = [&](double samples) { return left + samples / span * plotWidth; };
    std::string svg = axes(y, "Bit cycle lengths", "cycle length (microseconds)", formatted("%.0f", span * usPerSample),
                           "cycles (share of the most)");
    for (size_t i = 0; i < counts.size(); ++i) {
        if (!counts[i]) continue;
        double height = static_cast<double>(counts[i]) / static_cast<double>(most) * plotHeight;
        svg += formatted("<rect class=\"bar\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#4a7\">"
                         "<title>%.1f us: %llu cycles</title></rect>\n",
                         xOf(static_cast<double>(i) - 0.5), y + plotHeight - height, plotWidth / span, height,
                         static_cast<double>(i) * usPerSample, static_cast<unsigned long long>(counts[i]));
    }
    // Added after the bars so that the marks stay visible over them.
    svg += verticalMark("zero-mean", xOf(means.zero), y, "#26c", formatted("0: %.1f us", means.zero * usPerSample).c_str());
    svg += verticalMark("one-mean", xOf(means.one), y, "#26c", formatted("1: %.1f us", means.one * usPerSample).c_str());
    svg += verticalMark("decision", xOf(means.decision()), y, "#c22",
                        formatted("decision %.1f us", means.decision() * usPerSample).c_str());
    return svg;
}

std::string marginPanel(const RecordingReport& report, double y) {
    // At least a millisecond, so that a report of no length does not divide by zero.
    double end = std::max(report.seconds, 1e-3);
    auto xOf = [&](double seconds) { return left + seconds / end * plotWidth; };
    // SVG's y grows downwards, so heights are taken off the frame's bottom edge. 100 % lies 0.85 *
    // 180 = 153 units above it and 50 % lies 76.5; values outside 0 to 100 are held at the ends.
    auto yOf = [&](double percent) {
        return y + plotHeight - std::clamp(percent, 0.0, 100.0) / 100 * fullShare * plotHeight;
    };
    std::string svg = axes(y, "Margin of each page", "time in the file (seconds)", formatted("%.1f", end), "margin (%)");
    auto level = [&](const char* id, double percent, const char* colour, const char* dashes) {
        return formatted("<line id=\"%s\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                         "stroke-dasharray=\"%s\"/>\n<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" "
                         "text-anchor=\"end\">%.0f %%</text>\n",
                         id, left, yOf(percent), left + plotWidth, yOf(percent), colour, dashes, left - 4,
                         yOf(percent) + 4, percent);
    };
    svg += level("full", 100, "#888", "1 3");
    svg += level("marginal", marginalPercent, "#c22", "4 3");
    // One line runs through the pages of all loads in order. A page with no measured margin adds
    // no point, so its neighbours are joined directly; with no points at all the polyline draws
    // nothing.
    std::string points;
    for (const LoadRecord& load : report.loads) {
        for (const PageRecord& page : load.pages) {
            if (page.margin.measured) points += formatted("%.1f,%.1f ", xOf(page.at.seconds), yOf(page.margin.percent));
        }
    }
    svg += "<polyline id=\"margin\" fill=\"none\" stroke=\"#26c\" points=\"" + points + "\"/>\n";
    return svg;
}

}  // namespace

std::string svgPlot(const RecordingReport& report) {
    // 60 + 2 * 220 + 70 = 570 units. The frames begin at 70 and 350, and the lower panel's last
    // label sits at 558, just inside.
    double height = top + 2 * panelHeight + gap;
    std::string svg = formatted("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                                "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\">\n",
                                width, height, width, height);
    std::string name = escaped(report.name);
    svg += "<title>" + name + "</title>\n";
    svg += formatted("<text id=\"name\" x=\"%.1f\" y=\"%.1f\" font-size=\"16\" font-weight=\"bold\">", left, 24.0) +
           name + "</text>\n";
    svg += histogramPanel(report, top + 10);
    svg += marginPanel(report, top + panelHeight + gap);
    return svg + "</svg>\n";
}
