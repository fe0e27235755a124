/*
 * Renders a simulated sensor's dark frames, then its flat ones, into numbered image files, and
 * after them a text table of the planted defects. WriteSensorFrames picks the kind, name and image
 * format; WriteFrame does the same work for either format through its Writer parameter. The first
 * fault ends the run, and files finished before it stay in the folder.
 */
#include "sim/camsim/SensorFrames.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "defects/DefectListParser.h"
#include "defects/DefectListText.h"
#include "finder/frames/PgmWriter.h"
#include "finder/frames/TiffWriter.h"
#include "sim/model/DescriptionFile.h"

namespace {

// Writer must offer Open, WriteRow and Close. Stated carries the extra arguments of its Open: the
// exposure for TIFF, none for PGM.
template <typename Writer, typename... Stated>
bool WriteFrame(const SimSensor& sensor, SimFrameKind kind, std::uint32_t frame, const std::string& path,
                const SimCorrection* correction, std::string& error, Stated... stated) {
  Writer writer;
  const std::size_t width = sensor.Width();
  // Raw frames stream row by row; a corrected one is made whole first, as a
  // pixel is filled from the rows around it.
  std::vector<std::uint16_t> rows(correction ? width * sensor.Height() : width);
  if (correction) {
    for (std::uint32_t y = 0; y < sensor.Height(); ++y) sensor.Row(kind, frame, y, rows.data() + y * width);
    correction->Apply(rows);
  }
  std::string fault;
  bool written = writer.Open(path, {sensor.Width(), sensor.Height(), 65535}, stated..., fault);
  // written is part of the condition, so no row is rendered after a failed Open or WriteRow.
  for (std::uint32_t y = 0; written && y < sensor.Height(); ++y) {
    std::uint16_t* row = correction ? rows.data() + y * width : rows.data();
    if (!correction) sensor.Row(kind, frame, y, row);
    written = writer.WriteRow(row, fault);
  }
  // The file counts as written only if closing it succeeds too.
  if (written) written = writer.Close(fault);
  if (!written) error = path + ": " + fault;
  return written;
}

}  // namespace

bool WriteSensorFrames(const SimSensor& sensor, std::uint32_t darkFrames, std::uint32_t flatFrames,
                       const std::string& folder, std::string& error, double truthAt, const SimFrameFiles& files) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = folder + ": cannot create the folder (" + ec.message() + ")";
    return false;
  }
  for (const bool flat : {false, true}) {
    const std::uint32_t count = flat ? flatFrames : darkFrames;
    for (std::uint32_t i = 0; i < count; ++i) {
      char name[32];
      // The sensor counts frames from 0, the names from 1. The width of three is a minimum: frame
      // 1000 is named dark-1000.
      std::snprintf(name, sizeof name, "%s-%03u.%s", flat ? "flat" : "dark", static_cast<unsigned>(i + 1),
                    files.tiff ? "tif" : "pgm");
      const std::string path = (std::filesystem::path(folder) / name).string();
      const SimFrameKind kind = flat ? SimFrameKind::Flat : SimFrameKind::Dark;
      if (!(files.tiff ? WriteFrame<TiffWriter>(sensor, kind, i, path, files.correction, error,
                                                std::optional<double>(files.exposure))
                       : WriteFrame<PgmWriter>(sensor, kind, i, path, files.correction, error)))
        return false;
    }
  }

  // Entries are checked as the dialog checks them; the budget is left to the finder.
  const DefectLimits limits{static_cast<std::int32_t>(sensor.Width()), static_cast<std::int32_t>(sensor.Height()),
                            0xFFFFFFFFu};
  DefectTable truth;
  DefectListParser parser(limits, truth);
  // Each defect is formatted as text and read back by the parser, so truth gets only what the
  // parser accepts under these limits; a refused line does not stop the run.
  for (const auto& keyed : sensor.TruthAt(truthAt, SIM_TRUTH_FRAMES)) {
    std::string line = FormatDefectLine(keyed.second);
    // The formatted line ends in a two-character break, cut off as ParseLine is given the bare
    // line.
    line.resize(line.size() - 2);  // the line break
    parser.ParseLine(line);
  }
  const std::string path = (std::filesystem::path(folder) / "truth.txt").string();
  return WriteTextFileAtomically(path, FormatDefectList(truth), error);
}
