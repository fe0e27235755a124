"""find's report in a real browser (headless Chromium, 800 and 1200 px
wide): the page asks for nothing outside itself, has its sections, and its
plots are drawn as their numbers say, measured on the page as laid out:
every histogram bar and threshold line, the profiles' line thresholds (from
the noise table's figures) and the budget's mark (from the run table)
against the ticks' own positions on the screen; the profiles' axes end at
the sensor's size and the budget's at the budget; no marker label lies over
a plot's area and nothing runs past the page's width. A screenshot of each
width is left beside the report."""
import os
import re
import struct
import sys
import unittest

from headless_browser import Browser
from report_support import make_report
from svg_reading import Axis, number

PROGRAM, FOLDER = sys.argv.pop(1), sys.argv.pop(1)
CHROMIUM = sys.argv.pop(1) if len(sys.argv) > 1 else "chromium"

# Screen positions of a histogram's ticks, bars and threshold lines.
MEASURE = r"""
[...document.querySelectorAll('#distributions svg')].map(svg => {
  const box = e => e.getBoundingClientRect();
  const tick = (g, axis) => {
    const r = box(g.querySelector('line'));
    return [g.querySelector('text').textContent, axis === 'x' ? r.left : r.top];
  };
  return {
    x: [...svg.querySelectorAll('.x-tick')].map(g => tick(g, 'x')),
    y: [...svg.querySelectorAll('.y-tick')].map(g => tick(g, 'y')),
    bars: [...svg.querySelectorAll('rect.bar')].map(r => {
      const b = box(r);
      return [r.querySelector('title').textContent, b.left, b.right, b.top, b.bottom];
    }),
    markers: [...svg.querySelectorAll('.marker')].map(g =>
      [g.querySelector('text').textContent, box(g.querySelector('line')).left]),
  };
})
"""

# Any plot's ticks, its area (the frame), its marker labels' boxes, its
# marker lines and its horizontal levels, on the screen, by the plot's title.
PLOTS = r"""
Object.fromEntries([...document.querySelectorAll('section svg')].filter(svg => svg.querySelector('.x-tick')).map(svg => {
  const box = e => e.getBoundingClientRect();
  const tick = (g, axis) => {
    const r = box(g.querySelector('line'));
    return [g.querySelector('text').textContent, axis === 'x' ? r.left : r.top];
  };
  const frame = box([...svg.querySelectorAll(':scope > rect')].find(r => r.getAttribute('fill') === 'none'));
  return [svg.querySelector('title').textContent, {
    x: [...svg.querySelectorAll('.x-tick')].map(g => tick(g, 'x')),
    y: [...svg.querySelectorAll('.y-tick')].map(g => tick(g, 'y')),
    frame: [frame.left, frame.right, frame.top, frame.bottom],
    labels: [...svg.querySelectorAll('.marker text')].map(t => { const b = box(t); return [b.left, b.right, b.top, b.bottom]; }),
    markers: [...svg.querySelectorAll('.marker')].map(g => [g.querySelector('text').textContent, box(g.querySelector('line')).left]),
    levels: [...svg.querySelectorAll('.level')].map(g => [g.querySelector('text').textContent, box(g.querySelector('line')).top]),
  }];
}))
"""

# The rows of the run and noise tables: name, value.
TABLE_ROWS = r"""
Object.fromEntries([...document.querySelectorAll('#run tr, #noise tr')].map(
  tr => [tr.querySelector('th').textContent, tr.querySelector('td').textContent]))
"""

SENSOR = (160, 120)  # the sample's


def screen_axis(pairs, logarithmic=False):
    return Axis([(number(label), position) for label, position in pairs], logarithmic)


def first_number(text):
    return number(re.search(r"[\u2212-]?[\d.]+", text).group(0))


class ReportInABrowser(unittest.TestCase):
    WIDTH = 800

    @classmethod
    def setUpClass(cls):
        folder = os.path.join(FOLDER, str(cls.WIDTH))
        run = make_report(PROGRAM, folder)
        assert run.returncode == 0, run.stderr
        cls.url = "file://" + os.path.abspath(os.path.join(folder, "report.html"))
        cls.browser = Browser(CHROMIUM)
        cls.browser.open(cls.url, width=cls.WIDTH)
        cls.shot = os.path.join(folder, "report.png")
        cls.browser.screenshot(cls.shot)
        cls.plots = cls.browser.evaluate(PLOTS)
        cls.rows = cls.browser.evaluate(TABLE_ROWS)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def test_the_page_asks_for_nothing_but_itself(self):
        self.assertEqual(self.browser.requests(), [self.url])

    def test_sections_are_shown(self):
        shown = self.browser.evaluate(
            "[...document.querySelectorAll('section')].map(s => [s.id, s.querySelector('h2').getBoundingClientRect().height])")
        self.assertEqual([s[0] for s in shown], ["run", "map", "distributions", "lines", "table", "noise"])
        self.assertTrue(all(height > 0 for _, height in shown))
        self.assertEqual(self.browser.evaluate("document.querySelectorAll('#lines svg polyline.series').length"), 4)
        self.assertGreater(self.browser.evaluate("document.querySelectorAll('tr.kept').length"), 0)
        self.assertGreater(self.browser.evaluate("document.querySelectorAll('tr.added').length"), 0)
        self.assertGreater(self.browser.evaluate("document.querySelectorAll('tr.dropped').length"), 0)

    def test_bars_and_thresholds_where_their_numbers_put_them_on_the_screen(self):
        plots = self.browser.evaluate(MEASURE)
        self.assertEqual(len(plots), 3)
        for plot in plots:
            x, y = screen_axis(plot["x"]), screen_axis(plot["y"], logarithmic=True)
            self.assertGreater(len(plot["bars"]), 5)
            for title, left, right, top, bottom in plot["bars"]:
                low, high, count = re.match(r"(\S+) to (\S+): (\d+) pixels", title).groups()
                self.assertAlmostEqual(left, x(number(low)), delta=0.6, msg=title)
                self.assertAlmostEqual(top, y(int(count)), delta=0.6, msg=title)
                self.assertAlmostEqual(bottom, y(0.5), delta=0.6, msg=title)
                self.assertLess(abs(right - x(number(high))), 1.2, title)
            self.assertEqual(len(plot["markers"]), 2)
            for label, at in plot["markers"]:
                written = re.match(r"[^\d\u2212-]*([\u2212-]?[\d.]+)", label).group(1)
                half = 0.5 * 10 ** -(len(written.split(".")[1]) if "." in written else 0)
                tolerance = abs(x(number(written) + half) - x(number(written))) + 1.0
                self.assertAlmostEqual(at, x(number(written)), delta=tolerance, msg=label)

    def test_the_screenshot_is_the_page_at_its_width(self):
        with open(self.shot, "rb") as png:
            header = png.read(24)
        self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", header[16:24])
        self.assertEqual(width, self.WIDTH)
        self.assertGreater(height, 2000)

    def test_nothing_runs_past_the_page_and_no_marker_label_lies_over_a_plot(self):
        self.assertLessEqual(self.browser.evaluate("document.documentElement.scrollWidth"), self.WIDTH)
        for title, plot in self.plots.items():
            left, right, top, _ = plot["frame"]
            labels = plot["labels"]
            for i, (l, r, t, b) in enumerate(labels):
                self.assertLessEqual(b, top + 0.5, title)  # above the area, over no bar
                for l2, r2, t2, b2 in labels[i + 1:]:
                    self.assertFalse(l < r2 and l2 < r and t < b2 and t2 < b, "labels overlap in " + title)

    def test_no_two_texts_of_the_map_overlap(self):
        boxes = self.browser.evaluate(
            "[...document.querySelectorAll('#map svg text')].map(t => { const b = t.getBoundingClientRect(); "
            "return [t.textContent, b.left, b.right, b.top, b.bottom]; })")
        self.assertGreater(len(boxes), 10)
        for i, (text, l, r, t, b) in enumerate(boxes):
            self.assertGreater(b - t, 8, text)  # readable, not scaled down to nothing
            for text2, l2, r2, t2, b2 in boxes[i + 1:]:
                self.assertFalse(l < r2 and l2 < r and t < b2 and t2 < b, "%r over %r" % (text, text2))

    def test_profiles_end_at_the_sensor_with_the_line_threshold_on_both_sides(self):
        sigma = first_number(self.rows["threshold"])
        profiles = {t: p for t, p in self.plots.items() if t.startswith(("Dark mean: ", "Flat response: ")) and p["levels"]}
        self.assertEqual(sorted(profiles), ["Dark mean: columns", "Dark mean: rows",
                                            "Flat response: columns", "Flat response: rows"])
        for title, plot in profiles.items():
            columns = title.endswith("columns")
            # The axis: from 0 to the sensor's width (height), its last tick at the area's right edge.
            self.assertEqual(number(plot["x"][0][0]), 0, title)
            self.assertEqual(number(plot["x"][-1][0]), SENSOR[0 if columns else 1], title)
            self.assertAlmostEqual(plot["x"][-1][1], plot["frame"][1], delta=1.0, msg=title)
            # The threshold: the run's spreads times the noise table's line spread, read on the screen.
            figure = ("dark " if title.startswith("Dark") else "flat ") + ("column spread" if columns else "row spread")
            spread = first_number(self.rows[figure])
            written = self.rows[figure].split()[0]
            digits = len(written.split(".")[1]) if "." in written else 0
            threshold, slack = sigma * spread, sigma * 0.5 * 10 ** -digits
            y = screen_axis(plot["y"])
            self.assertEqual(len(plot["levels"]), 2, title)
            for label, at in plot["levels"]:
                value = first_number(label)
                self.assertAlmostEqual(abs(value), threshold, delta=slack + 0.01 * threshold, msg=label)
                tolerance = abs(y(value + slack + 0.01 * threshold) - y(value)) + 1.0
                self.assertAlmostEqual(at, y(value), delta=tolerance, msg=label)
            self.assertLess(first_number(plot["levels"][1][0]), 0)

    def test_the_budget_axis_ends_at_the_budget_which_is_marked(self):
        budget = first_number(self.rows["budget"])  # "6 pixel entries (...)"
        self.assertIn("pixel entries", self.rows["budget"])
        bar = self.plots["Budget"]
        x = screen_axis(bar["x"])
        self.assertEqual(number(bar["x"][-1][0]), budget)
        self.assertAlmostEqual(bar["x"][-1][1], bar["frame"][1], delta=1.0)
        self.assertEqual(len(bar["markers"]), 1)
        label, at = bar["markers"][0]
        self.assertEqual(first_number(label), budget)
        self.assertAlmostEqual(at, x(budget), delta=1.0)

    def test_histograms_end_where_their_overflow_notes_count_from(self):
        notes = self.browser.evaluate(
            "Object.fromEntries([...document.querySelectorAll('#distributions svg')].map(svg => "
            "[svg.querySelector('title').textContent, "
            "[...svg.querySelectorAll('text.below, text.above')].map(t => t.textContent)]))")
        self.assertEqual(len(notes), 3)
        checked = 0
        for title, plot_notes in notes.items():
            ticks = self.plots[title]["x"]
            for note in plot_notes:
                edge = number(re.search(r"(?:below|above) ([\u2212-]?[\d.]+)", note).group(1))
                self.assertEqual(edge, number(ticks[0 if "below" in note else -1][0]), title + ": " + note)
                checked += 1
        self.assertGreater(checked, 0)


class ReportInABrowser1200(ReportInABrowser):
    WIDTH = 1200


class RequestWatch(unittest.TestCase):
    def test_a_page_that_asks_elsewhere_is_caught(self):
        # The watch itself must see a request the page makes outside itself.
        os.makedirs(FOLDER, exist_ok=True)
        page = os.path.join(FOLDER, "asks-elsewhere.html")
        with open(page, "w") as out:
            out.write('<!DOCTYPE html><title>t</title><img src="http://192.0.2.1/x.png">')
        browser = Browser(CHROMIUM)
        try:
            browser.open("file://" + os.path.abspath(page))
            self.assertIn("http://192.0.2.1/x.png", browser.requests())
        finally:
            browser.close()


if __name__ == "__main__":
    unittest.main()
