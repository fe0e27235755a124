"""The plot module's pictures, drawn from numbers made up here, parsed as
strict XML and read back through their tick labels: every bar, point, mark
and level must sit where its number puts it on the picture's own axes."""
import random
import subprocess
import sys
import unittest

from svg_reading import SVG, Axis, close, groups, number, parse, ticks

PROGRAM = sys.argv.pop(1) if len(sys.argv) > 1 else None
LABELS = ["title Spread & <noise> \"\u03c3\" 'test'", "xlabel deviation (spreads)", "ylabel pixels (log)"]


def draw(kind, lines):
    result = subprocess.run([PROGRAM], input="\n".join([kind] + lines) + "\n", capture_output=True, text=True,
                            encoding="utf-8", check=True)
    return result.stdout


class Texts:
    def __init__(self, root):
        self.all = ["".join(t.itertext()) for t in root.iter(SVG + "text")]


class HistogramTest(unittest.TestCase):
    def cases(self):
        rng = random.Random(19)
        yield 0.0, 1.0, [5, 0, 1, 12], 0, 0, []
        yield -8.0, 0.25, [rng.choice([0, 1, 3, 40, 1000, 123456]) for _ in range(64)], 7, 3, [(-6.0, "-6: 9 beyond"),
                                                                                               (6.0, "6: 4 beyond")]
        yield -2.5, 0.1, [int(10 ** rng.uniform(0, 7)) for _ in range(50)], 0, 1, [(2.0, "noisy")]
        yield 100.0, 2.0, [1], 0, 0, [(90.0, "far left")]

    def test_bars_markers_and_notes_sit_where_their_numbers_put_them(self):
        for lower, width, counts, below, above, markers in self.cases():
            with self.subTest(lower=lower, bins=len(counts)):
                lines = LABELS + ["lower %r" % lower, "width %r" % width, "counts " + " ".join(map(str, counts)),
                                  "below %d" % below, "above %d" % above]
                lines += ["marker %r %s" % m for m in markers]
                root = parse(draw("histogram", lines))
                x = Axis(ticks(root, "x"))
                y_ticks = ticks(root, "y")
                self.assertEqual([v for v, _ in y_ticks][0], 1.0)
                y = Axis(y_ticks, logarithmic=True)
                xs = [v for v, _ in ticks(root, "x")]
                # The axis is the bins' range (widened only to a marker outside it), so the
                # notes of what lies outside the bins speak of the axis's own ends.
                self.assertAlmostEqual(xs[0], min([lower] + [m[0] for m in markers]), places=6)
                self.assertAlmostEqual(xs[-1], max([lower + width * len(counts)] + [m[0] for m in markers]), places=6)
                self.assertGreaterEqual(y_ticks[-1][0], max(counts))
                bars = [r for r in root.iter(SVG + "rect") if r.get("class") == "bar"]
                filled = [(i, c) for i, c in enumerate(counts) if c > 0]
                self.assertEqual(len(bars), len(filled))
                for bar, (i, count) in zip(bars, filled):
                    left, top = float(bar.get("x")), float(bar.get("y"))
                    right, bottom = left + float(bar.get("width")), top + float(bar.get("height"))
                    self.assertTrue(close(left, x(lower + i * width)), (i, left))
                    self.assertTrue(close(right, x(lower + (i + 1) * width)) or float(bar.get("width")) == 0.5)
                    self.assertTrue(close(top, y(count)), (i, count, top, y(count)))
                    self.assertTrue(close(bottom, y(0.5)), (bottom, y(0.5)))
                    self.assertIn(": %d pixels" % count, bar.find(SVG + "title").text)
                marks = groups(root, "marker")
                self.assertEqual(len(marks), len(markers))
                for g, (value, label) in zip(marks, markers):
                    self.assertTrue(close(float(g.find(SVG + "line").get("x1")), x(value)))
                    self.assertEqual(g.find(SVG + "text").text, label)
                texts = Texts(root).all
                self.assertEqual(any(("%d below" % below) in t for t in texts), below > 0)
                self.assertEqual(any(("%d above" % above) in t for t in texts), above > 0)
                self.assertIn("Spread & <noise> \"\u03c3\" 'test'", texts)
                self.assertIn("deviation (spreads)", texts)
                self.assertIn("pixels (log)", texts)


class ProfileTest(unittest.TestCase):
    def check(self, values, marks, levels):
        lines = LABELS + ["values " + " ".join("%r" % v for v in values)]
        lines += ["mark %d column %d" % (m, m) for m in marks] + ["level %r %r spreads" % (l, l) for l in levels]
        root = parse(draw("profile", lines))
        x, y = Axis(ticks(root, "x")), Axis(ticks(root, "y"))
        ys = [v for v, _ in ticks(root, "y")]
        # Position i spans i to i + 1: the axis runs from 0 to the count, no further.
        xs = ticks(root, "x")
        self.assertEqual((xs[0][0], xs[-1][0]), (0, len(values)))
        frame = [r for r in root.iter(SVG + "rect") if r.get("fill") == "none"][0]
        self.assertTrue(close(xs[-1][1], float(frame.get("x")) + float(frame.get("width"))))
        self.assertLessEqual(ys[0], min(values + levels))
        self.assertGreaterEqual(ys[-1], max(values + levels))
        line = [r for r in root.iter(SVG + "polyline") if r.get("class") == "series"][0]
        points = [tuple(map(float, p.split(","))) for p in line.get("points").split()]
        if len(values) <= 1000:
            self.assertEqual(len(points), len(values))
            for (px, py), (i, v) in zip(points, enumerate(values)):
                self.assertTrue(close(px, x(i + 0.5)) and close(py, y(v)), (i, v, px, py))
        else:
            # Fewer points, each one of the values, the extremes among them.
            self.assertLess(len(points), len(values))
            step = x(1) - x(0)
            for px, py in points:
                i = round((px - x(0.5)) / step)
                self.assertTrue(close(px, x(i + 0.5)) and close(py, y(values[i])), (i, px, py))
            lowest, highest = values.index(min(values)), values.index(max(values))
            for i in (lowest, highest):
                self.assertTrue(any(close(px, x(i + 0.5)) and close(py, y(values[i])) for px, py in points), i)
        for g, m in zip(groups(root, "mark"), marks):
            self.assertTrue(close(float(g.find(SVG + "line").get("x1")), x(m + 0.5)))
            self.assertEqual(g.find(SVG + "title").text, "column %d" % m)
        self.assertEqual(len(groups(root, "mark")), len(marks))
        for g, level in zip(groups(root, "level"), levels):
            self.assertTrue(close(float(g.find(SVG + "line").get("y1")), y(level)))
        self.assertEqual(len(groups(root, "level")), len(levels))

    def test_points_marks_and_levels(self):
        rng = random.Random(7)
        self.check([0.5, -1.25, 3.0, 0.0], [2], [2.5, -2.5])
        self.check([rng.gauss(0, 1) for _ in range(200)] + [12.0], [200, 17], [6.0, -6.0])
        long = [rng.gauss(0, 0.3) for _ in range(5000)]
        long[3210], long[77] = 9.0, -4.0
        self.check(long, [3210, 77], [])
        self.check([1000.0, 1000.5, 999.25], [], [])


class BarChartTest(unittest.TestCase):
    def test_parts_to_scale(self):
        # (parts, limit): the axis ends at the limit, or at the parts' sum past it.
        for parts, limit in (([(120, "kept"), (300, "added"), (604, "left")], 1024),
                             ([(0, "kept"), (5, "added"), (0, "left")], None),
                             ([(1, "kept"), (2, "added"), (100000, "left")], None),
                             ([(30, "kept"), (40.5, "added")], 256), ([(300, "kept"), (20, "added")], 256)):
            with self.subTest(parts=parts, limit=limit):
                lines = LABELS + ["part %r #123456 %s" % (v, label) for v, label in parts]
                lines += ["limit %r budget %r" % (limit, limit)] if limit else []
                root = parse(draw("bar", lines))
                x = Axis(ticks(root, "x"))
                rects = [r for r in root.iter(SVG + "rect") if r.get("class") == "part"]
                at = 0
                for rect, (value, label) in zip(rects, parts):
                    left, width = float(rect.get("x")), float(rect.get("width"))
                    self.assertTrue(close(left, x(at)) and close(left + width, x(at + value)), (label, left, width))
                    self.assertEqual(number(rect.find(SVG + "title").text.split(": ")[1]), value)
                    at += value
                self.assertEqual(ticks(root, "x")[-1][0], max(at, limit or 0))
                self.assertEqual(len(rects), len(parts))
                marks = groups(root, "marker")
                self.assertEqual(len(marks), 1 if limit else 0)
                if limit:
                    self.assertTrue(close(float(marks[0].find(SVG + "line").get("x1")), x(limit)))
                    self.assertEqual(marks[0].find(SVG + "text").text, "budget %r" % limit)


if __name__ == "__main__":
    unittest.main()
