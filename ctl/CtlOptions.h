// Every option of norrithctl's commands, typed once: the command table lists
// these entries, and the commands look their values up by the same entries,
// so a misspelt name is a compile error, never an option "not given".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ctl/CtlArguments.h"

// The commands on one camera.
inline constexpr OptionRule CAMERA_OPTION{"--camera", "ID"};

// The commands that change a camera's table.
inline constexpr OptionRule NO_VERIFY_OPTION{"--no-verify"};
inline constexpr OptionRule BACKUP_FOLDER_OPTION{"--backup-dir", "DIR"};
inline constexpr OptionRule NO_BACKUP_OPTION{"--no-backup", nullptr, false, nullptr, nullptr, nullptr, true};
// The command line is the confirmation, so it must say so.
inline constexpr OptionRule YES_OPTION{"--yes", nullptr, false,
                                       "Erasing empties the camera's table: confirm with --yes."};

inline constexpr OptionRule JSON_OPTION{"--json"};
inline constexpr OptionRule OUTPUT_OPTION{"-o", "FILE"};

// find's.
inline constexpr OptionRule DARK_OPTION{"--dark", "FILE", true,
                                        "The option --dark (or --dark-at) needs at least one frame file."};
// Dark frames at a stated exposure, as often as given; the alternative to
// --dark. "auto" for TIME: the exposure each file states.
inline constexpr OptionRule DARK_AT_OPTION{"--dark-at", "TIME|auto FILE", true, nullptr, nullptr, nullptr, true};
inline constexpr OptionRule USE_EXPOSURE_OPTION{"--use-exposure", "TIME"};
inline constexpr OptionRule TEMPERATURE_OPTION{"--temperature", "FRAMES_C,USE_C"};
inline constexpr OptionRule DOUBLING_OPTION{"--doubling", "C"};
inline constexpr OptionRule FLAT_OPTION{"--flat", "FILE", true};
// Flat frames at a stated aperture (f-number), as often as given: shadows that
// move or change size between apertures are dust for certain.
inline constexpr OptionRule FLAT_AT_OPTION{"--flat-at", "F FILE", true};
inline constexpr OptionRule LIMITS_OPTION{"--limits", "WIDTH,HEIGHT,CAPACITY"};
inline constexpr OptionRule KEEP_OPTION{"--keep", "FILE"};
inline constexpr OptionRule RAW_OPTION{"--raw", "WIDTHxHEIGHTxBITS|WIDTHxHEIGHT:FORMAT"};
inline constexpr OptionRule CFA_OPTION{"--cfa", "RGGB|GRBG|GBRG|BGGR|none|auto"};
inline constexpr OptionRule SIGMA_OPTION{"--sigma", "K"};
inline constexpr OptionRule MAP_OPTION{"--map", "FILE.svg"};
inline constexpr OptionRule REPORT_OPTION{"--report", "FILE.html"};
inline constexpr OptionRule PROGRESS_OPTION{"--progress"};
inline constexpr OptionRule FORCE_OPTION{"--force"};
inline constexpr OptionRule WRITE_OPTION{
    "--write", nullptr, false, nullptr, CAMERA_OPTION.name, "the camera to write the table to"};

// verify's: the table the frames are compared with, the camera's or a file's.
inline constexpr OptionRule TABLE_OPTION{"--table", "FILE", false, nullptr, nullptr, nullptr, true};

// The option shown within `outer`'s brackets and refused without it, `why` saying so.
constexpr OptionRule Within(OptionRule option, const OptionRule& outer, const char* why) {
  option.within = outer.name;
  option.withinWhy = why;
  return option;
}

// The option required, `whenMissing` saying so when neither it nor an alternative is given.
constexpr OptionRule Required(OptionRule option, const char* whenMissing) {
  option.whenMissing = whenMissing;
  return option;
}

// The --camera option's id, when given. False, with `error`, for a bad id.
bool CameraIdOption(const ParsedArguments& parsed, std::optional<std::uint32_t>& id, std::string& error);
