// The finder benchmark's dust table: each kind of dust shadow, found, false
// and reported (finder_bench --dust prints it alone).
#pragma once

// verbose: each false entry and each planted defect not found exactly.
void PrintDustTable(bool verbose);
