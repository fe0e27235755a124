/*
 * Turns one command line into frame files, a printout, or one edit of a description file.
 * RunCamsim takes off a leading --file, sends frames down its own path, and looks the other
 * commands up in a table whose rows give the number of words and a function that builds the edit.
 * The edit is a closure handed to UpdateDescriptionFile, so it captures what it needs by value.
 * Ids, attach options and fault statements are tested by wrapping them in description text and
 * parsing that. A failure prints to err and returns 1.
 */
#include "sim/camsim/CamsimCommand.h"

#include <functional>
#include <map>
#include <optional>

#include "finder/frames/ExposureTime.h"
#include "finder/frames/FNumber.h"
#include "sim/camsim/SensorFrames.h"
#include "sim/model/DescriptionFile.h"

namespace {

const char USAGE[] =
    "usage: camsim [--file F] attach <id> [label=..] [width=..] [height=..] [capacity=..] [support=..]\n"
    "       camsim [--file F] detach|lock|unlock|show <id>\n"
    "       camsim [--file F] fail <operation> <n> [every] [status=<s>|silently] [camera=<id>] [register=<a>]\n"
    "                         [address=<a>]\n"
    "       camsim [--file F] drop <id> <k> | delay <ms> | clear-faults\n"
    "       camsim [--file F] frames <id> [--dark N] [--flat N] [--exposure TIME] [--truth-at TIME] [--format pgm|tiff]\n"
    "                         [--aperture F] [--corrected] --out DIR\n"
    "The file is --file F, else the one TAVLIN_SIM_CONFIG names (frames: else the built-in camera).\n";

// Joins the words from index from onward with single spaces, and gives an empty string when from
// is past the end. With {"fail", "OpenCamera", "2"} and from 1 the result is "OpenCamera 2".
std::string Join(const std::vector<std::string>& words, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < words.size(); ++i) text += (i > from ? " " : "") + words[i];
  return text;
}

// Statements camsim adds go through the description's own parser, so the
// file never holds anything it would refuse.
bool ParseStatement(const std::string& statement, SimDescription& parsed, std::string& error) {
  SimParseError parseError;
  if (ParseSimDescription(statement + "\n", parsed, parseError)) return true;
  // Only the message is kept: the line number in parseError counts lines of the text made up here,
  // not of the user's file.
  error = parseError.message;
  return false;
}

// Wraps the word as a block, so 7 becomes "camera 7" and "end", and takes the id the parser read
// from it. A word the parser refuses leaves id as it was and puts the parser's message in error.
bool ParseCameraId(const std::string& word, std::uint32_t& id, std::string& error) {
  SimDescription parsed;
  if (!ParseStatement("camera " + word + "\nend", parsed, error)) return false;
  id = parsed.cameras[0].settings.id;
  return true;
}

// Builds a camera block from the options, parses it, then copies over only the settings that were
// named. For camera 3 and width=640 the block is "camera 3", "width 640", "end", and width alone
// changes.
bool ApplyAttachOptions(const std::vector<std::string>& options, SimCameraDescription& camera, std::string& error) {
  std::string block = "camera " + std::to_string(camera.settings.id) + "\n";
  for (const std::string& option : options) {
    // Without an equals sign this is npos and key becomes the whole word; the test below then
    // refuses it before value is cut out.
    const std::size_t equals = option.find('=');
    const std::string key = option.substr(0, equals);
    if (equals == std::string::npos ||
        (key != "label" && key != "width" && key != "height" && key != "capacity" && key != "support")) {
      error = "unknown attach option \"" + option + "\"";
      return false;
    }
    // The value starts after the first equals sign, so label=a=b gives the label a=b.
    const std::string value = option.substr(equals + 1);
    // A line break would end the statement early, and the rest of the value would be parsed as
    // further lines of the block.
    if (value.find('\n') != std::string::npos) {
      error = "line break in \"" + key + "\"";
      return false;
    }
    block += key + " " + value + "\n";
  }
  // The block is parsed whole before camera is touched, so one refused value leaves all its
  // settings unchanged.
  SimDescription parsed;
  if (!ParseStatement(block + "end", parsed, error)) return false;
  const SimCameraSettings given = parsed.cameras[0].settings;
  // given also holds the parser's values for settings nobody named; copying those would overwrite
  // what an existing camera already has.
  for (const std::string& option : options) {
    const std::string key = option.substr(0, option.find('='));
    if (key == "label") camera.settings.label = given.label;
    if (key == "width") camera.settings.width = given.width;
    if (key == "height") camera.settings.height = given.height;
    if (key == "capacity") camera.settings.capacity = given.capacity;
    if (key == "support") camera.settings.support = given.support;
  }
  return true;
}

void Show(const SimCameraDescription& camera, std::ostream& out) {
  const SimCameraSettings& s = camera.settings;
  // std::hex stays in force on the stream, so std::dec has to follow the support value or the
  // capacity would print in hex as well.
  out << "camera " << s.id << ": \"" << s.label << "\", " << s.width << " x " << s.height << ", support 0x" << std::hex
      << s.support << std::dec << ", capacity " << s.capacity << ", " << (s.locked ? "locked" : "free") << ", "
      << (camera.attached ? "attached" : "detached") << "\n";
  // A planted count is printed in place of the real table size, so this number may differ from the
  // number of rows listed below it.
  out << "count " << (camera.plantedCount ? *camera.plantedCount : camera.table.size()) << "\n";
  for (const DefectRecord& r : camera.table) out << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "\n";
}

// The limit for dark and flat frames separately. It has five digits, which is why ReadCount
// accepts no longer text.
constexpr std::uint32_t MAX_FRAMES = 10000;

// What frames takes and writes, as its options give it.
struct FrameOptions {
  std::uint32_t counts[2] = {0, 0};  // dark, flat
  std::string folder;
  double exposure = SIM_REFERENCE_EXPOSURE;
  // Empty means the truth table is made for the frames' own exposure; WriteFrames fills that in.
  std::optional<double> truthAt;
  bool tiff = false;
  double aperture = SIM_REFERENCE_APERTURE;
  bool corrected = false;  // as the camera outputs them with its defect correction on
};

// Reads an option's value into options; false, with the message on err, when
// the value is refused.
using FrameOptionReader = bool (*)(const std::string& option, const std::string& value, FrameOptions& options,
                                   std::ostream& err);

bool ReadFolder(const std::string&, const std::string& value, FrameOptions& options, std::ostream&) {
  options.folder = value;
  return true;
}

bool ReadFormat(const std::string&, const std::string& value, FrameOptions& options, std::ostream& err) {
  if (value != "pgm" && value != "tiff") {
    err << "camsim: --format takes pgm or tiff, not \"" << value << "\"\n";
    return false;
  }
  options.tiff = value == "tiff";
  return true;
}

bool ReadAperture(const std::string&, const std::string& value, FrameOptions& options, std::ostream& err) {
  if (!ParseFNumber(value, options.aperture)) {
    err << "camsim: --aperture needs " << F_NUMBER_FORM << ", not \"" << value << "\"\n";
    return false;
  }
  return true;
}

// --exposure and --truth-at.
bool ReadTime(const std::string& option, const std::string& value, FrameOptions& options, std::ostream& err) {
  // Parsed into a local first because the option's name decides which of the two fields receives
  // it.
  double seconds = 0;
  if (!ParseExposureTime(value, seconds)) {
    err << "camsim: " << option << " needs " << EXPOSURE_TIME_FORM << ", not \"" << value << "\"\n";
    return false;
  }
  if (option == "--exposure")
    options.exposure = seconds;
  else
    options.truthAt = seconds;
  return true;
}

// --dark and --flat.
bool ReadCount(const std::string& option, const std::string& value, FrameOptions& options, std::ostream& err) {
  // The length test comes before std::stoul, so the largest number converted is 99999 and the
  // conversion can neither throw nor overflow. Leading zeros count towards the length: 00012 is
  // read as 12.
  const bool digits = !value.empty() && value.size() <= 5 && value.find_first_not_of("0123456789") == std::string::npos;
  // Text that is no number becomes 10001, one past the limit, so the single test below refuses bad
  // text and large numbers alike.
  const unsigned long count = digits ? std::stoul(value) : MAX_FRAMES + 1ul;
  if (count > MAX_FRAMES) {
    err << "camsim: " << option << " takes a number of frames from 0 to " << MAX_FRAMES << "\n";
    return false;
  }
  options.counts[option == "--flat" ? 1 : 0] = static_cast<std::uint32_t>(count);
  return true;
}

bool ReadCorrected(const std::string&, const std::string&, FrameOptions& options, std::ostream&) {
  options.corrected = true;
  return true;
}

struct FrameOption {
  const char* name;
  FrameOptionReader read;
  bool flag = false;  // takes no value
};

// ReadFrameOptions searches this table by name. Where one reader serves two options, it tells them
// apart by the name it is passed, so a new pair needs a branch in its reader too.
const FrameOption FRAME_OPTIONS[] = {
    {"--dark", ReadCount},        {"--flat", ReadCount},
    {"--out", ReadFolder},        {"--exposure", ReadTime},
    {"--truth-at", ReadTime},     {"--format", ReadFormat},
    {"--aperture", ReadAperture}, {"--corrected", ReadCorrected, true},
};

// The options after the camera's id, each with its value.
bool ReadFrameOptions(const std::vector<std::string>& words, FrameOptions& options, std::ostream& err) {
  // Words 0 and 1 are the command and the camera id. An option given twice is read twice, and the
  // later value replaces the earlier one.
  for (std::size_t i = 2; i < words.size(); ++i) {
    const FrameOption* known = nullptr;
    for (const FrameOption& option : FRAME_OPTIONS)
      if (words[i] == option.name) known = &option;
    // An option that needs a value but stands last is refused here, which keeps the ++i below
    // inside words.
    if (!known || (!known->flag && i + 1 >= words.size())) {
      err << USAGE;
      return false;
    }
    const std::string value = known->flag ? std::string() : words[++i];
    // Taking a value moved i forward: for --dark 5 at positions 2 and 3, i is now 3 and the name
    // is fetched from position 2. A flag leaves i on its own name.
    if (!known->read(words[i - (known->flag ? 0 : 1)], value, options, err)) return false;
  }
  return true;
}

// Camera id's frames and truth.txt, from file's description or else the built-in one.
int WriteFrames(std::uint32_t id, const std::string& file, const FrameOptions& options, std::ostream& err) {
  std::string error;
  SimDescription description = DefaultSimDescription();
  // The built-in description stands only when no file is named. A named file that fails to load
  // ends the command instead of falling back to it.
  if (!file.empty() && !LoadDescriptionFile(file, description, error)) {
    err << "camsim: " << error << "\n";
    return 1;
  }
  const SimCameraDescription* camera = description.FindCamera(id);
  if (!camera) {
    err << "camsim: no camera " << id << (file.empty() ? " built in" : " in " + file) << "\n";
    return 1;
  }
  SimSensor sensor;
  if (!sensor.Build(camera->sensor, camera->settings.width, camera->settings.height, error)) {
    err << "camsim: camera " << id << ": " << error << "\n";
    return 1;
  }
  // Exposure and aperture must be set before the frames are written, since WriteSensorFrames takes
  // the sensor as const.
  sensor.SetExposure(options.exposure);
  sensor.SetAperture(options.aperture);
  // The table the camera holds now, its saved one included.
  const SimCorrection correction(camera->table, camera->settings.width, camera->settings.height, camera->sensor.filter);
  // The correction is built in either case but passed on only with --corrected; a null pointer
  // means raw frames. It is passed by address, so it has to live until this call returns.
  if (!WriteSensorFrames(sensor, options.counts[0], options.counts[1], options.folder, error,
                         options.truthAt.value_or(options.exposure),
                         {options.tiff, options.exposure, options.corrected ? &correction : nullptr})) {
    err << "camsim: " << error << "\n";
    return 1;
  }
  return 0;
}

// frames <id> [--dark N] [--flat N] [--exposure TIME] [--truth-at TIME] [--format pgm|tiff] [--aperture F]
// [--corrected] --out DIR: the camera's sensor frames at that exposure (with
// --corrected, as its defect correction outputs them) and truth.txt at the
// other (by default the frames' own); TIFF frames state their exposure; the
// flats at that f-number (f/4 by default), which moves and resizes their dust
// shadows.
int Frames(const std::vector<std::string>& words, const std::string& file, std::ostream& err) {
  std::string error;
  std::uint32_t id = 0;
  if (words.size() < 2 || !ParseCameraId(words[1], id, error)) {
    // error is still empty when the id word was missing, as the parser was never asked; the usage
    // is shown then, and the parser's message otherwise.
    err << (error.empty() ? std::string(USAGE) : "camsim: " + error + "\n");
    return 1;
  }
  FrameOptions options;
  if (!ReadFrameOptions(words, options, err)) return 1;
  // --out is the one option without a usable default.
  if (options.folder.empty()) {
    err << "camsim: frames needs --out DIR\n";
    return 1;
  }
  return WriteFrames(id, file, options, err);
}

using Change = std::function<bool(SimDescription&, std::string&)>;

// The camera's change, for commands on one existing camera.
Change OnCamera(std::uint32_t id, std::function<void(SimCameraDescription&)> change) {
  // id and change are captured by value because the closure outlives this call. The camera is
  // looked up only when the closure runs, in the description it is given.
  return [id, change](SimDescription& description, std::string& error) {
    SimCameraDescription* camera = description.FindCamera(id);
    if (!camera) {
      error = "no camera " + std::to_string(id) + " in the description";
      return false;
    }
    change(*camera);
    return true;
  };
}

// attach: the camera, new or as it was, attached with the options' settings.
Change Attach(const std::vector<std::string>& words, std::uint32_t id) {
  // The table row for attach demands at least two words, so begin() + 2 is at most end(); with
  // just an id the options are empty.
  const std::vector<std::string> options(words.begin() + 2, words.end());
  return [id, options](SimDescription& description, std::string& e) {
    SimCameraDescription* camera = description.FindCamera(id);
    SimCameraDescription fresh;
    fresh.settings.id = id;
    // Edits are made on a copy, so a refused option leaves the description as it was. An existing
    // camera keeps its table and the settings not named.
    SimCameraDescription updated = camera ? *camera : fresh;
    updated.attached = true;
    if (!ApplyAttachOptions(options, updated, e)) return false;
    // The pointer is still good here, since nothing was added to description.cameras after the
    // lookup.
    if (camera)
      *camera = updated;
    else
      description.cameras.push_back(updated);
    return true;
  };
}

// detach, lock and unlock.
Change Switch(const std::vector<std::string>& words, std::uint32_t id) {
  const std::string command = words[0];
  return OnCamera(id, [command](SimCameraDescription& camera) {
    // For lock the comparison below gives true and for unlock false. Any further command sent here
    // would act as unlock.
    if (command == "detach")
      camera.attached = false;
    else
      camera.settings.locked = command == "lock";
  });
}

// fail, drop and delay: the words are the statement the file keeps.
Change AddFault(const std::vector<std::string>& words, std::uint32_t) {
  // Rebuilds the statement from the command line: {"drop", "3", "2"} becomes "drop 3 2".
  const std::string statement = words[0] + " " + Join(words, 1);
  return [statement](SimDescription& description, std::string& e) {
    SimDescription parsed;
    if (!ParseStatement(statement, parsed, e)) return false;
    // New rules go behind those already in the file; nothing is replaced or merged, so repeating a
    // command adds an equal rule again.
    if (!parsed.failRules.empty()) description.failRules.push_back(parsed.failRules[0]);
    if (!parsed.dropRules.empty()) description.dropRules.push_back(parsed.dropRules[0]);
    // The word decides, not the parsed number: parsed.delayMs exists after a fail or drop too, and
    // copying it then would overwrite the file's delay.
    if (statement.rfind("delay ", 0) == 0) description.delayMs = parsed.delayMs;
    return true;
  };
}

// Empties both rule lists and sets the delay to zero in one edit; cameras, locks and tables stay.
Change ClearFaults(const std::vector<std::string>&, std::uint32_t) {
  return [](SimDescription& description, std::string&) {
    description.failRules.clear();
    description.dropRules.clear();
    description.delayMs = 0;
    return true;
  };
}

// A command on the description file: the words it takes, its own included
// (at least so many when more may follow), whether the second is a camera's
// id, and the change it makes (none for show, which only reads).
struct FileCommand {
  const char* name;
  std::size_t words;
  bool more;
  bool camera;
  // id is 0 for commands whose camera flag is false; their functions must not rely on it.
  Change (*change)(const std::vector<std::string>& words, std::uint32_t id);
};

// drop has its camera flag set although AddFault ignores the id, so a bad id is refused before the
// change is built. For fail the second word is an operation, so it is not checked as an id.
const FileCommand FILE_COMMANDS[] = {
    {"attach", 2, true, true, Attach},
    {"detach", 2, false, true, Switch},
    {"lock", 2, false, true, Switch},
    {"unlock", 2, false, true, Switch},
    {"show", 2, false, true, nullptr},
    {"fail", 3, true, false, AddFault},
    {"drop", 3, false, true, AddFault},
    {"delay", 2, false, false, AddFault},
    {"clear-faults", 1, false, false, ClearFaults},
};

// The command the words give, when they are as many as it takes.
const FileCommand* FindFileCommand(const std::vector<std::string>& words) {
  for (const FileCommand& command : FILE_COMMANDS) {
    // Needs at least one word, which RunCamsim has made sure of.
    if (words[0] != command.name) continue;
    // attach 3 width=640 passes, having at least two words; detach 3 4 has three where exactly two
    // are taken, so it gives null and the caller prints the usage.
    if (words.size() < command.words || (!command.more && words.size() != command.words)) return nullptr;
    return &command;
  }
  return nullptr;
}

// show: camera id as the file describes it.
int ShowCamera(const std::string& file, std::uint32_t id, std::ostream& out, std::ostream& err) {
  std::string error;
  SimDescription description;
  // Only loads: the file is not rewritten.
  if (!LoadDescriptionFile(file, description, error)) {
    err << "camsim: " << error << "\n";
    return 1;
  }
  const SimCameraDescription* camera = description.FindCamera(id);
  if (!camera) {
    err << "camsim: no camera " << id << " in " << file << "\n";
    return 1;
  }
  Show(*camera, out);
  return 0;
}

}  // namespace

int RunCamsim(const std::vector<std::string>& args, const std::string& environmentFile, std::ostream& out,
              std::ostream& err) {
  std::vector<std::string> words = args;
  std::string file = environmentFile;
  // --file counts only as the first word, and then overrides the environment's file. Placed after
  // a command it is treated as one of that command's words.
  if (words.size() >= 2 && words[0] == "--file") {
    file = words[1];
    words.erase(words.begin(), words.begin() + 2);
  }
  if (words.empty()) {
    err << USAGE;
    return 1;
  }
  // frames is handled before the test for a file name because it can run on the built-in camera.
  if (words[0] == "frames") return Frames(words, file, err);
  if (file.empty()) {
    err << "camsim: no description file: give --file F or set TAVLIN_SIM_CONFIG\n";
    return 1;
  }
  const FileCommand* command = FindFileCommand(words);
  if (!command) {
    err << USAGE;
    return 1;
  }

  std::string error;
  std::uint32_t id = 0;
  if (command->camera && !ParseCameraId(words[1], id, error)) {
    err << "camsim: " << error << "\n";
    return 1;
  }
  // A row without a change function is show, so it must leave here before the call through
  // command->change below.
  if (!command->change) return ShowCamera(file, id, out, err);
  // std::endl flushes, so the user sees why the command is standing still while it waits.
  const auto sayWaiting = [&] {
    err << "camsim: waiting for " << file << ".lock, which another writer holds" << std::endl;
  };
  // command->change only builds the closure. A statement or option that the closure refuses comes
  // back through error like a file fault.
  if (!UpdateDescriptionFile(file, command->change(words, id), error, sayWaiting)) {
    err << "camsim: " << error << "\n";
    return 1;
  }
  return 0;
}
