"""find's report of a small synthetic run: a strict HTML5 parse of the page
and a strict XML parse of every SVG in it; the sections in order; the
table's rows against the table file; every histogram's bars against the
sensor's pixel count and its threshold lines against their labels, read
through the plot's own ticks; and a failed write leaving nothing. A second
run, of a colour sensor with dust, shows the colour filter decision and each
shadow of dust against the planted truth."""
import os
import re
import sys
import unittest
import xml.etree.ElementTree as ET

import html5lib

from report_support import SENSOR_PIXELS, make_report, svg_sources, table_entries
from svg_reading import SVG, Axis, close, groups, number, ticks

PROGRAM, FOLDER = sys.argv.pop(1), sys.argv.pop(1)


class Report(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        run = make_report(PROGRAM, FOLDER)
        assert run.returncode == 0, run.stderr
        with open(os.path.join(FOLDER, "report.html"), encoding="utf-8") as page:
            cls.html = page.read()
        cls.document = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(cls.html)

    def test_every_svg_is_well_formed_xml(self):
        sources = svg_sources(self.html)
        # The map, three histograms, four line plots and the budget.
        self.assertEqual(len(sources), 9)
        for source in sources:
            ET.fromstring(source)

    def test_sections_in_order_and_nothing_loaded_from_elsewhere(self):
        ids = [s.get("id") for s in self.document.iter("section")]
        self.assertEqual(ids, ["run", "map", "distributions", "lines", "table", "noise"])
        self.assertEqual(list(self.document.iter("script")), [])
        self.assertEqual(list(self.document.iter("link")), [])
        self.assertNotRegex(self.html, r"(?i)(src|href)\s*=|@import|url\(")

    def test_command_line_is_shown_escaped(self):
        pre = next(self.document.iter("pre"))
        self.assertEqual("".join(pre.itertext()), "norrithctl find --dark dark/0 ... --report <report.html> & \"more\"")
        # It breaks at spaces and after a path separator, never at a hyphen: the separator is followed
        # by a break opportunity, and each word with a hyphen is kept whole.
        self.assertEqual([(c.tag, c.get("class"), c.text) for c in pre],
                         [("span", "w", "--dark"), ("wbr", None, None), ("span", "w", "--report")])
        self.assertTrue(pre[0].tail.endswith("/"))
        outside = (pre.text or "") + "".join(c.tail or "" for c in pre)
        self.assertNotIn("-", outside)

    def test_table_rows_are_the_table_file_and_the_kept_entries(self):
        written = table_entries(os.path.join(FOLDER, "table.txt"))
        kept = table_entries(os.path.join(FOLDER, "keep.txt"))
        rows = {"added": [], "kept": [], "dropped": []}
        for tr in self.document.iter("tr"):
            if tr.get("class") in rows:
                cells = ["".join(td.itertext()) for td in tr.iter("td")]
                w, h = (int(n) for n in cells[3].split(" \u00d7 "))
                rows[tr.get("class")].append((int(cells[1]), int(cells[2]), w, h))
        self.assertEqual(sorted(rows["added"] + rows["kept"]), sorted(written))
        self.assertEqual(sorted(rows["kept"]), sorted(kept))
        self.assertGreater(len(rows["added"]), 0)
        self.assertGreater(len(rows["dropped"]), 0)
        self.assertFalse(set(rows["dropped"]) & set(written))

    def test_histograms_count_every_pixel_and_thresholds_sit_at_their_numbers(self):
        section = re.search(r'<section id="distributions">.*?</section>', self.html, flags=re.S).group(0)
        plots = [ET.fromstring(s) for s in svg_sources(section)]
        self.assertEqual(len(plots), 3)
        for plot in plots:
            counted = 0
            for bar in (r for r in plot.iter(SVG + "rect") if r.get("class") == "bar"):
                counted += int(re.search(r": (\d+) pixels", bar.find(SVG + "title").text).group(1))
            for cls in ("below", "above"):
                for t in (t for t in plot.iter(SVG + "text") if t.get("class") == cls):
                    counted += int(re.search(r"(\d+) " + cls, t.text).group(1))
            self.assertEqual(counted, SENSOR_PIXELS)
            x = Axis(ticks(plot, "x"))
            markers = groups(plot, "marker")
            self.assertEqual(len(markers), 2)
            for g in markers:
                label = g.find(SVG + "text").text
                written = re.match(r"[^\d\u2212-]*([\u2212-]?[\d.]+)", label).group(1)
                value = number(written)
                # The label is rounded: half its last digit is how far the line may be.
                half = 0.5 * 10 ** -(len(written.split(".")[1]) if "." in written else 0)
                tolerance = abs(x(value + half) - x(value)) + 0.05
                self.assertTrue(close(float(g.find(SVG + "line").get("x1")), x(value), tolerance), label)

    def test_the_maps_kinds_and_the_kept_grey_are_colours_far_apart(self):
        map_svg = ET.fromstring(svg_sources(re.search(r'<section id="map">.*?</section>', self.html,
                                                      flags=re.S).group(0))[0])
        children = list(map_svg)
        legend = {following.text: child.get("fill") for child, following in zip(children, children[1:])
                  if child.tag == SVG + "rect" and child.get("width") == "12" and following.tag == SVG + "text"}
        self.assertEqual(sorted(legend), sorted(["hot", "dark/dead", "bright", "stuck", "noisy", "column", "row",
                                                 "cluster", "kept"]))
        # CIE 1976 colour difference: below about 40 two small marks on the dark sensor pass for one another
        # (a red and a crimson, 32 apart, did).
        names = sorted(legend)
        for i, a in enumerate(names):
            for b in names[i + 1:]:
                self.assertGreater(lab_distance(legend[a], legend[b]), 40, (a, b, legend[a], legend[b]))

    def test_a_report_that_cannot_be_written_leaves_everything_as_it_was(self):
        folder = FOLDER + "-unwritable"
        run = make_report(PROGRAM, folder, "unwritable")
        self.assertEqual(run.returncode, 7)
        self.assertIn("report.html: cannot be written", run.stderr)
        self.assertEqual(sorted(os.listdir(folder)), ["keep.txt"])


def lab_distance(first, second):
    """The CIE 1976 distance of two "#rrggbb" colours, through sRGB and XYZ (D65)."""
    def lab(colour):
        rgb = [int(colour[i:i + 2], 16) / 255 for i in (1, 3, 5)]
        r, g, b = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in rgb]
        xyz = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047, 0.2126 * r + 0.7152 * g + 0.0722 * b, \
            (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883
        fx, fy, fz = [t ** (1 / 3) if t > 0.008856 else 7.787 * t + 16 / 116 for t in xyz]
        return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)
    return sum((p - q) ** 2 for p, q in zip(lab(first), lab(second))) ** 0.5


def planted_truth(path):
    """The dust run's planted.txt: the filter, each 2 x 2 phase's share of
    the light, and the shadows as (x, y, diameter, depth)."""
    truth = {"phases": {}, "shadows": []}
    with open(path, encoding="ascii") as text:
        for line in text:
            words = line.split()
            if words[0] == "filter":
                truth["filter"] = words[1]
            elif words[0] == "phase":
                truth["phases"][int(words[1])] = float(words[2])
            elif words[0] == "shadow":
                truth["shadows"].append(tuple(float(w) for w in words[1:]))
    return truth


class DustReport(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        folder = FOLDER + "-dust"
        cls.found = make_report(PROGRAM, folder, "dust")
        assert cls.found.returncode == 0, cls.found.stderr
        with open(os.path.join(folder, "report.html"), encoding="utf-8") as page:
            cls.html = page.read()
        cls.document = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(cls.html)
        cls.truth = planted_truth(os.path.join(folder, "planted.txt"))

    def run_row(self, name):
        section = next(s for s in self.document.iter("section") if s.get("id") == "run")
        for tr in section.iter("tr"):
            if "".join(tr.find("th").itertext()) == name:
                return "".join(tr.find("td").itertext())
        self.fail("no row " + name)

    def test_every_svg_is_well_formed_xml(self):
        for source in svg_sources(self.html):
            ET.fromstring(source)

    def test_the_flat_response_is_given_for_each_colour_in_dn(self):
        section = next(s for s in self.document.iter("section") if s.get("id") == "noise")
        row = next("".join(tr.find("td").itertext()) for tr in section.iter("tr")
                   if "".join(tr.find("th").itertext()) == "flat response")
        places = ["even x, even y", "odd x, even y", "even x, odd y", "odd x, odd y"]
        found = re.findall(r"([\d.]+) DN at ([a-z, ]+?)(?:;|$| \()", row)
        self.assertEqual([place for _, place in found], places, row)
        # Each colour's response against the brightest's is its planted share of the light.
        responses = [float(value) for value, _ in found]
        shares = [self.truth["phases"][p] for p in range(4)]
        for phase in range(4):
            self.assertAlmostEqual(responses[phase] / max(responses), shares[phase] / max(shares), delta=0.03, msg=row)
        self.assertNotIn("frame units", self.html)

    def test_the_run_shows_the_colour_filter_decision_as_the_summary_words_it(self):
        decision = self.run_row("colour filter")
        summary = re.search(r"^colour filter: (.*)$", self.found.stderr, flags=re.M).group(1)
        self.assertEqual(decision, summary)
        # Decided from the flats, naming the planted filter, with each phase's
        # level near its planted share of the light (of the brightest's).
        pattern, how = decision.split(", ", 1)
        self.assertIn(self.truth["filter"], pattern.split(" or "))
        levels = re.match(r"decided from the flats: their 2 x 2 phases answer ([\d.]+), ([\d.]+), ([\d.]+), ([\d.]+) "
                          r"of the brightest", how)
        self.assertIsNotNone(levels, how)
        brightest = max(self.truth["phases"].values())
        for phase, level in enumerate(levels.groups()):
            self.assertAlmostEqual(float(level), self.truth["phases"][phase] / brightest, delta=0.03, msg=decision)

    def test_every_dust_shadow_is_listed_after_the_dropped_finds_and_outlined_on_the_map(self):
        section = re.search(r'<section id="table">.*?</section>', self.html, flags=re.S).group(0)
        self.assertLess(section.index("<h3>Dropped</h3>"), section.index("<h3>Dust shadows</h3>"))
        rows = [tuple(float("".join(td.itertext())) for td in tr.iter("td"))
                for tr in self.document.iter("tr") if tr.get("class") == "shadow"]
        self.assertEqual(len(rows), len(self.truth["shadows"]))
        for x, y, diameter, depth in self.truth["shadows"]:
            row = min(rows, key=lambda r: (r[0] - x) ** 2 + (r[1] - y) ** 2)
            self.assertAlmostEqual(row[0], x, delta=3)
            self.assertAlmostEqual(row[1], y, delta=3)
            # Depth in % of the light; the diameter is the part deeper than half
            # the depth, 0.54 of the outer one for the planted profile.
            self.assertAlmostEqual(row[3], 100 * depth, delta=35 * depth + 0.5)
            self.assertAlmostEqual(row[2], 0.54 * diameter, delta=0.2 * diameter + 4)
        # The map: one dashed circle a shadow, where the sensor's outline puts it.
        map_svg = ET.fromstring(svg_sources(re.search(r'<section id="map">.*?</section>', self.html,
                                                      flags=re.S).group(0))[0])
        sensor = next(r for r in map_svg.iter(SVG + "rect") if r.get("fill") == "#1b1b1b")
        scale = float(sensor.get("width")) / 320
        left, top = float(sensor.get("x")), float(sensor.get("y"))
        all_circles = list(map_svg.iter(SVG + "circle"))
        circles = [c for c in all_circles if c.find(SVG + "title") is not None]
        self.assertEqual(len(circles), len(self.truth["shadows"]))
        # The legend draws a shadow as the map does: the same dashed outline, no fill.
        legend = [c for c in all_circles if c.find(SVG + "title") is None]
        self.assertEqual(len(legend), 1)
        for name in ("fill", "stroke", "stroke-dasharray"):
            self.assertEqual(legend[0].get(name), circles[0].get(name), name)
        for x, y, _, _ in self.truth["shadows"]:
            self.assertTrue(any(abs(float(c.get("cx")) - (left + (x + 0.5) * scale)) <= 3 * scale and
                                abs(float(c.get("cy")) - (top + (y + 0.5) * scale)) <= 3 * scale for c in circles),
                            (x, y))


if __name__ == "__main__":
    unittest.main()
