// What a run of the finder is asked to do: the frames, the sensor's limits
// and the table to keep when known, the threshold and colour filter, and
// where the table, the map and the report go.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "defects/DefectListText.h"
#include "defects/DefectTable.h"
#include "finder/frames/AvailableMemory.h"
#include "finder/frames/FrameGroups.h"
#include "finder/frames/FrameReader.h"
#include "finder/series/ExposureSeries.h"
#include "output/OutputFiles.h"

// Six robust spreads of the noise. On clean sensors finder_bench counted
// these false entries at 4, 5 and 6 spreads: 525, 4 and 0 on the default
// camera (2048 x 1536), 3041, 25 and 0 on a 20-megapixel one.
constexpr double DEFAULT_FIND_SIGMA = 6.0;
// The thresholds a request may ask for, in spreads of the noise.
constexpr double MIN_FIND_SIGMA = 1.0;
constexpr double MAX_FIND_SIGMA = 1000.0;

inline bool FindSigmaInRange(double sigma) { return sigma >= MIN_FIND_SIGMA && sigma <= MAX_FIND_SIGMA; }

struct FindRequest {
  std::vector<std::string> darkPaths;  // at least one, or darkGroups
  std::vector<DarkGroup> darkGroups;   // instead of darkPaths: dark frames by exposure
  UseConditions use;                   // with darkGroups
  std::vector<std::string> flatPaths;
  // Beside flatPaths: flat frames by aperture, at least two apertures. All
  // flats are judged together; each aperture's shadows are compared.
  std::vector<FlatGroup> flatGroups;
  std::optional<DefectLimits> limits;   // none: the frames' size, and no budget
  std::optional<std::string> keepText;  // a table in the text form, to keep
  std::string keepName;                 // how messages name keepText
  std::optional<RawFrameLayout> raw;
  std::optional<ColourFilter> cfa;  // none: the raw format's Bayer name, else the flats decide
  double sigma = DEFAULT_FIND_SIGMA;
  // Standard output is STANDARD_OUTPUT_PATH ("-") for each of the three.
  std::string outputPath = STANDARD_OUTPUT_PATH;
  std::string mapPath;                                           // empty: no map
  std::string reportPath;                                        // empty: no report
  AvailableMemoryQuery availableMemory = &AvailableMemoryBytes;  // the caller may supply the figure
  std::string commandLine;                                       // as the report shows it
  std::string version;                                           // the program's, for the report
};

// The camera's own table as the one to keep, as messages name it.
inline std::string CameraTableName(std::uint32_t cameraId) { return "camera " + std::to_string(cameraId) + "'s table"; }

inline void KeepCameraTable(FindRequest& request, std::uint32_t cameraId, const DefectTable& table) {
  request.keepText = FormatDefectList(table);
  request.keepName = CameraTableName(cameraId);
}
