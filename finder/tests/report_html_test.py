"""find's report of a small synthetic run: a strict HTML5 parse of the page
and a strict XML parse of every SVG in it; the sections in order; the
table's rows against the table file; every histogram's bars against the
sensor's pixel count and its threshold lines against their labels, read
through the plot's own ticks; and a failed write leaving nothing."""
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
        self.assertEqual(pre.text, "norrithctl find --dark dark/0 ... --report <report.html> & \"more\"")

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

    def test_a_report_that_cannot_be_written_leaves_everything_as_it_was(self):
        folder = FOLDER + "-unwritable"
        run = make_report(PROGRAM, folder, "unwritable")
        self.assertEqual(run.returncode, 7)
        self.assertIn("report.html: cannot be written", run.stderr)
        self.assertEqual(sorted(os.listdir(folder)), ["keep.txt"])


if __name__ == "__main__":
    unittest.main()
