"""Reads plots back the way a person does: through their tick labels.

An axis is rebuilt from its outermost ticks (label and position), so a value
is placed by what the picture itself says, not by the drawing code's scale.
"""
import math
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"


def parse(text):
    """Strict XML: any fault raises."""
    return ET.fromstring(text)


def number(label):
    return float(label.replace("\u2212", "-"))


def groups(root, cls):
    return [g for g in root.iter() if g.get("class") == cls]


def ticks(root, axis):
    """(value, position) of each tick of axis "x" or "y", in order."""
    out = []
    for g in groups(root, axis + "-tick"):
        line = g.find(SVG + "line")
        text = g.find(SVG + "text")
        out.append((number(text.text), float(line.get(axis + "1"))))
    return out


class Axis:
    def __init__(self, tick_list, logarithmic=False):
        assert len(tick_list) >= 2, "an axis needs two ticks to be read"
        self.log = logarithmic
        (v0, p0), (v1, p1) = tick_list[0], tick_list[-1]
        self.v0, self.v1 = (math.log10(v0), math.log10(v1)) if logarithmic else (v0, v1)
        self.p0, self.p1 = p0, p1

    def __call__(self, value):
        v = math.log10(value) if self.log else value
        return self.p0 + (v - self.v0) / (self.v1 - self.v0) * (self.p1 - self.p0)


def close(a, b, tolerance=0.02):
    return abs(a - b) <= tolerance
