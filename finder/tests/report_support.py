"""What the report tests share: making a report of the sample run, and
reading the tables of the page and of the table file by themselves."""
import os
import re
import shutil
import subprocess

SENSOR_PIXELS = 160 * 120  # the sample's sensor


def make_report(program, folder, *extra):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    run = subprocess.run([program, folder] + list(extra), capture_output=True, text=True)
    return run


def table_entries(path):
    """(x, y, width, height) of each line of a table file, read here."""
    entries = []
    with open(path, encoding="ascii") as text:
        for line in text:
            numbers = [int(n) for n in re.findall(r"\d+", line)]
            if numbers:
                assert len(numbers) == 4, line
                entries.append(tuple(numbers))
    return entries


def svg_sources(html):
    """The text of every inline <svg> element, as written."""
    return re.findall(r"<svg\b.*?</svg>", html, flags=re.S)
