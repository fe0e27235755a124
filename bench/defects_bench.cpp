// Times the defect list and image work on 10,000 entries: parse and
// validate lines, format a table, encode and decode an image. Prints the
// median of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "camera/DefectTableImage.h"
#include "defects/DefectListParser.h"
#include "defects/DefectListText.h"

namespace {

constexpr int ENTRIES = 10000;
constexpr int RUNS = 15;

// Positions do not repeat within the table: 7919 and 104729 share no factor with 4096 or 3072, so
// a pair (x, y) comes back only after 12288 steps, more than ENTRIES.
DefectTable SampleTable() {
  DefectTable table;
  for (int i = 0; table.Count() < ENTRIES; ++i) {
    // For i = 1 this stores {3823, 281, 2, 1}. The product with 104729 fits an int up to i =
    // 20505, which bounds how far ENTRIES can grow.
    table.Store({(i * 7919) % 4096, (i * 104729) % 3072, 1 + i % 4, 1 + (i / 4) % 3});
  }
  return table;
}

template <typename Work>
double MedianMicroseconds(Work work) {
  std::vector<double> times;
  for (int run = 0; run < RUNS; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto stop = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
  }
  std::sort(times.begin(), times.end());
  // With 15 sorted times this is index 7, seven on either side, so one slow run does not shift the
  // result. An even RUNS would give the upper of the two middle times.
  return times[times.size() / 2];
}

void Print(const char* what, double microseconds) {
  // Assumes the work covered ENTRIES entries: 500 us prints as 50 ns/entry.
  std::printf("%-40s %10.1f us  %8.1f ns/entry\n", what, microseconds, microseconds * 1000.0 / ENTRIES);
}

}  // namespace

int main() {
  const DefectTable table = SampleTable();
  const DefectLimits limits{4096, 3072, 8 * ENTRIES};

  std::vector<std::string> lines;
  for (const auto& keyed : table) {
    std::string line = FormatDefectLine(keyed.second);
    line.resize(line.size() - 2);  // the box hands lines over without their break
    lines.push_back("  " + line);
  }

  // Collects a result from every run and is printed at the end, so the compiler cannot drop the
  // timed work.
  std::size_t sink = 0;
  Print("parse + validate 10,000 lines", MedianMicroseconds([&] {
          // Built afresh inside the timed work, so each run fills an empty table.
          DefectTable parsed;
          DefectListParser parser(limits, parsed);
          for (const std::string& line : lines) sink += static_cast<std::size_t>(parser.ParseLine(line));
          sink += parsed.Count();
        }));
  Print("format 10,000-entry table", MedianMicroseconds([&] { sink += FormatDefectList(table).size(); }));
  Print("encode 10,000-entry image", MedianMicroseconds([&] { sink += EncodeDefectImage(table).size(); }));
  const std::vector<std::uint8_t> image = EncodeDefectImage(table);
  Print("decode 10,000-record image", MedianMicroseconds([&] {
          DefectTable decoded;
          DecodeDefectImage(image.data(), image.size(), decoded);
          sink += decoded.Count();
        }));
  std::printf("(median of %d runs; checksum %zu)\n", RUNS, sink);
  return 0;
}
