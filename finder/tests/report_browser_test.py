"""find's report in a real browser (headless Chromium, 800 px wide): the
page asks for nothing outside itself, has its sections, and its histograms
are drawn as their numbers say, measured on the page as laid out: every
bar and threshold line against the ticks' own positions on the screen.
A screenshot is left beside the report."""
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


def screen_axis(pairs, logarithmic=False):
    return Axis([(number(label), position) for label, position in pairs], logarithmic)


class ReportInABrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        run = make_report(PROGRAM, FOLDER)
        assert run.returncode == 0, run.stderr
        cls.url = "file://" + os.path.abspath(os.path.join(FOLDER, "report.html"))
        cls.browser = Browser(CHROMIUM)
        cls.browser.open(cls.url, width=800)
        cls.shot = os.path.join(FOLDER, "report.png")
        cls.browser.screenshot(cls.shot)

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

    def test_the_screenshot_is_the_page_800_pixels_wide(self):
        with open(self.shot, "rb") as png:
            header = png.read(24)
        self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", header[16:24])
        self.assertEqual(width, 800)
        self.assertGreater(height, 2000)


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
