// One wording for a camera's table capacity, wherever it is shown (the main
// dialog's and the find dialog's limits lines, find's summary and report):
// the capacity counts pixel entries; a line (column or row) takes the room
// of 1.5 of them, a cluster of 2.
#pragma once

#include <cstdint>
#include <string>

// How the shapes share the room, after a count of pixel entries.
constexpr const char* PIXEL_ENTRY_SHARES = "a line takes 1.5, a cluster 2";

// "256 pixel / 170 column / 128 cluster": how many entries of each shape
// the budget holds if all are of that shape.
std::string CapacityShapesText(std::uint64_t capacityUnits);

// Capacity units as a count of pixel entries: "256", "7.5".
std::string PixelEntries(std::uint64_t capacityUnits);
