/*
 * Runs camsim commands in-process through RunCamsim and checks the exit code, the printed text and
 * what the description file holds afterwards. Tests prepare a file in a scratch folder or let
 * attach create it, send commands through Run or RunOnFile, then read the result back with Load,
 * which parses the file afresh. State passes from one command to the next through that file alone,
 * so the order of commands within a test matters.
 */
#include "sim/camsim/CamsimCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "sim/model/DescriptionFile.h"
#include "sim/tests/SimTestSupport.h"

namespace {

using testing::HasSubstr;

class Camsim : public testing::Test {
 protected:
  struct Result {
    int code;
    std::string out;
    std::string err;
  };

  Result Run(std::vector<std::string> args, const std::string& environmentFile = "") {
    std::ostringstream out, err;
    const int code = RunCamsim(args, environmentFile, out, err);
    return {code, out.str(), err.str()};
  }
  // Splits the command at white space, so a value that holds a space, such as a label of two
  // words, has to go through Run with its own argument list.
  Result RunOnFile(const std::string& command) {
    std::istringstream words(command);
    std::vector<std::string> args{"--file", file_};
    for (std::string word; words >> word;) args.push_back(word);
    return Run(args);
  }
  SimDescription Load() {
    SimDescription description;
    std::string error;
    EXPECT_TRUE(LoadDescriptionFile(file_, description, error)) << error;
    return description;
  }

  ScratchFolder folder_;
  // Initialised from folder_, so it must stay declared after it.
  std::string file_ = folder_.File("cameras.txt");
};

TEST_F(Camsim, AttachCreatesTheFileAndChangesOnlyWhatIsGiven) {
  ASSERT_EQ(RunOnFile("attach 4").code, 0);
  // The second attach meets a camera that already exists and gives no height, so the 1536 checked
  // below must survive from the first attach. A capacity of 0 is a value in its own right, not a
  // sign that the option is absent.
  ASSERT_EQ(Run({"--file", file_, "attach", "4", "label=Bench camera", "width=640", "capacity=0"}).code, 0);
  SimDescription d = Load();
  ASSERT_EQ(d.cameras.size(), 1u);
  const SimCameraSettings& s = d.cameras[0].settings;
  EXPECT_EQ(s.label, "Bench camera");
  EXPECT_EQ(s.width, 640u);
  EXPECT_EQ(s.height, 1536u);
  EXPECT_EQ(s.capacity, 0u);
  EXPECT_TRUE(d.cameras[0].attached);
}

TEST_F(Camsim, LockDetachAndFaultsChangeTheFile) {
  WriteFile(file_, "# kept header\ncamera 2\n  defect 1, 2, 3, 4\nend\n");
  // These commands rewrite the same file in turn, so the checks below also show that a later one
  // keeps what an earlier one wrote, along with the header comment and the table. The fail command
  // becomes the rule {"WriteMemory", 2, true, 6}: call number 2, every, status 6.
  for (const char* command : {"lock 2", "detach 2", "fail WriteMemory 2 every status=6", "drop 2 3", "delay 25"})
    ASSERT_EQ(RunOnFile(command).code, 0) << command;
  SimDescription d = Load();
  EXPECT_EQ(d.headerComments, std::vector<std::string>{"# kept header"});
  EXPECT_TRUE(d.cameras[0].settings.locked);
  EXPECT_FALSE(d.cameras[0].attached);
  EXPECT_EQ(d.cameras[0].table, (std::vector<DefectRecord>{{1, 2, 3, 4}}));
  ASSERT_EQ(d.failRules.size(), 1u);
  EXPECT_EQ(d.failRules[0], (SimFailRule{"WriteMemory", 2, true, 6}));
  EXPECT_EQ(d.dropRules, (std::vector<SimDropRule>{{2, 3}}));
  EXPECT_EQ(d.delayMs, 25u);

  ASSERT_EQ(RunOnFile("unlock 2").code, 0);
  // One command empties both rule lists and puts the delay of 25 back to 0.
  ASSERT_EQ(RunOnFile("clear-faults").code, 0);
  d = Load();
  EXPECT_FALSE(d.cameras[0].settings.locked);
  EXPECT_TRUE(d.failRules.empty());
  EXPECT_TRUE(d.dropRules.empty());
  EXPECT_EQ(d.delayMs, 0u);
}

TEST_F(Camsim, ShowPrintsCountAndTableLines) {
  WriteFile(file_, "camera 2\n  label Left\n  defect 1, 2, 3, 4\n  defect 10, 0, 1, 1\nend\n");
  const Result shown = RunOnFile("show 2");
  EXPECT_EQ(shown.code, 0);
  // Size, support and capacity are not in the file, so this line also fixes the defaults a bare
  // camera block gets. Table lines follow in file order, not sorted.
  EXPECT_EQ(shown.out,
            "camera 2: \"Left\", 2048 x 1536, support 0x4, capacity 256, free, attached\n"
            "count 2\n"
            "1, 2, 3, 4\n"
            "10, 0, 1, 1\n");
}

TEST_F(Camsim, TakesTheFileFromTheEnvironmentWithoutFileOption) {
  // The path arrives as the environment's value, with no --file among the arguments.
  EXPECT_EQ(Run({"attach", "3"}, file_).code, 0);
  EXPECT_NE(Load().FindCamera(3), nullptr);
}

struct BadCommand {
  std::string command;
  const char* message;
};

class CamsimRefuses : public Camsim, public testing::WithParamInterface<BadCommand> {};

TEST_P(CamsimRefuses, BadInputWithExitCodeOneAndAClearMessage) {
  WriteFile(file_, "camera 2\nend\n");
  // Taken before the command so that the whole file can be compared afterwards: a refused command
  // must leave it the same to the byte.
  const std::string before = ReadFile(file_);
  const Result result = RunOnFile(GetParam().command);
  EXPECT_EQ(result.code, 1);
  EXPECT_THAT(result.err, HasSubstr(GetParam().message));
  EXPECT_EQ(ReadFile(file_), before) << "nothing written";
}

// An empty command leaves just --file and its path, which gives the usage text. The label has 65
// characters, one more than the limit, and the exposure of 10 fails for want of a unit.
INSTANTIATE_TEST_SUITE_P(
    Commands, CamsimRefuses,
    testing::Values(BadCommand{"", "usage"}, BadCommand{"wave 2", "usage"}, BadCommand{"detach", "usage"},
                    BadCommand{"detach 2 3", "usage"}, BadCommand{"detach 7", "no camera 7"},
                    BadCommand{"lock x", "bad camera id"}, BadCommand{"attach 0", "id 0"},
                    BadCommand{"attach 2 colour=red", "unknown attach option"},
                    BadCommand{"attach 2 width=-1", "bad width"},
                    BadCommand{"attach 2 label=12345678901234567890123456789012345678901234567890123456789012345",
                               "longer than 64"},
                    BadCommand{"fail Open 1", "unknown operation"}, BadCommand{"fail OpenCamera 0", "at least 1"},
                    BadCommand{"fail OpenCamera 1 status=0", "other than 0"}, BadCommand{"drop 2 0", "at least 1"},
                    BadCommand{"delay soon", "bad delay"}, BadCommand{"show 9", "no camera 9"},
                    BadCommand{"frames 2 --dark 1 --exposure 10 --out x",
                               "--exposure needs a time above 0 with its unit"},
                    BadCommand{"frames 2 --dark 1 --truth-at 0s --out x", "--truth-at needs"},
                    BadCommand{"frames 2 --flat 1 --aperture 8s --out x", "--aperture needs an f-number"}),
    [](const testing::TestParamInfo<BadCommand>& info) { return "Case" + std::to_string(info.index); });

TEST_F(Camsim, MalformedDescriptionIsNamedWithFileAndLine) {
  WriteFile(file_, "camera 2\nend\n\ncamera 3\n  width wide\nend\n");
  for (const char* command : {"attach 4", "show 2", "lock 2"}) {
    const Result result = RunOnFile(command);
    EXPECT_EQ(result.code, 1) << command;
    EXPECT_THAT(result.err, HasSubstr(file_ + ":5: bad width \"wide\"")) << command;
  }
}

TEST_F(Camsim, NoFileNamedIsRefused) {
  const Result result = Run({"attach", "1"});
  EXPECT_EQ(result.code, 1);
  // With neither --file nor an environment value, the message has to name the variable the user
  // can set.
  EXPECT_THAT(result.err, HasSubstr("TAVLIN_SIM_CONFIG"));
}

}  // namespace
