// The finder benchmark's dust table: each kind of dust shadow, found, false
// and reported (finder_bench --dust prints it alone).
#pragma once

// verbose: each false entry and each planted defect not found exactly.
void PrintDustTable(bool verbose);

// The same kinds with defects of 8 noise units and a faint full-height
// column on a 20-megapixel sensor (finder_bench --dust20).
void PrintLargeDustRun(bool verbose);
