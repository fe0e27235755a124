#include "defects/CapacityText.h"

#include "defects/DefectTable.h"

std::string CapacityShapesText(std::uint64_t capacityUnits) {
  return std::to_string(capacityUnits / PIXEL_ENTRY_UNITS) + " pixel / " +
         std::to_string(capacityUnits / LINE_ENTRY_UNITS) + " column / " +
         std::to_string(capacityUnits / CLUSTER_ENTRY_UNITS) + " cluster";
}

std::string PixelEntries(std::uint64_t capacityUnits) {
  // Costs are 4, 6 and 8 units, so a sum is a whole number of half pixel
  // entries; a budget of 4 times a capacity may be any multiple of 4.
  const std::uint64_t whole = capacityUnits / PIXEL_ENTRY_UNITS, rest = capacityUnits % PIXEL_ENTRY_UNITS;
  static const char* const FRACTIONS[] = {"", ".25", ".5", ".75"};
  return std::to_string(whole) + FRACTIONS[rest];
}
