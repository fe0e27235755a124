/*
 * Tests the text form of a simulated camera setup and the fault rules it can carry. One sample
 * text is parsed and compared field by field, then formatted and parsed again to show that nothing
 * is lost on the round trip. A list of malformed texts pins the line number and message of each
 * refusal. The remaining tests drive a fault plan directly: Arm takes fail and drop rules, after
 * which OnCall and OnWriteTransfer count calls and tell when a rule hits. Order matters there,
 * since an answer depends on how many matching calls came before it.
 */
#include "sim/model/SimDescription.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/model/FaultPlan.h"

namespace {

// The round trip is only as good as this text is varied: it mixes decimal and hexadecimal numbers,
// given and omitted statuses, aimed rules, a blank line and uneven spacing between defect values.
// Camera 8 is left empty so that everything but its id has to come from the defaults.
const char EXAMPLE[] =
    "# Two cameras on the bench\n"
    "delay 5\n"
    "fail WriteMemory 2 every status=6\n"
    "fail ReadRegisters 1 register=0x19104 camera=7 status=3\n"
    "fail ReadMemory 3 address=0x19308\n"
    "fail WriteMemory 1 every silently camera=7 address=0x19300\n"
    "drop 7 1\n"
    "\n"
    "camera 7\n"
    "  label Brimlet BX-640 (left)\n"
    "  width 640\n"
    "  height 0x1E0\n"
    "  support 0x5\n"
    "  capacity 0\n"
    "  locked\n"
    "  detached\n"
    "  count 99\n"
    "  defect 1, 2, 3, 4\n"
    "  defect 65535,0,1,  1\n"
    "end\n"
    "camera 8\n"
    "end\n";

TEST(SimDescription, ParsesEveryStatementAndDefaultsOmittedFields) {
  SimDescription d;
  SimParseError error;
  ASSERT_TRUE(ParseSimDescription(EXAMPLE, d, error)) << error.line << ": " << error.message;
  EXPECT_EQ(d.headerComments, std::vector<std::string>{"# Two cameras on the bench"});
  EXPECT_EQ(d.delayMs, 5u);
  // The four braced values are operation, call number, whether later calls fail too, and status.
  // An aim not set here must be absent from the parsed rule as well, or the comparison fails.
  SimFailRule aimedAtRegister{"ReadRegisters", 1, false, 3};
  aimedAtRegister.cameraId = 7;
  aimedAtRegister.reg = 0x19104;
  // The text gives no status for this rule, so the 1 is the default being checked.
  SimFailRule aimedAtMemory{"ReadMemory", 3, false, 1};
  aimedAtMemory.address = 0x19308;
  // Silence is expressed through the status: STATUS_OK in a rule means the write is lost yet
  // answered as done.
  SimFailRule lostSilently{"WriteMemory", 1, true, STATUS_OK};
  lostSilently.cameraId = 7;
  lostSilently.address = 0x19300;
  EXPECT_EQ(d.failRules,
            (std::vector<SimFailRule>{{"WriteMemory", 2, true, 6}, aimedAtRegister, aimedAtMemory, lostSilently}));
  EXPECT_EQ(d.dropRules, (std::vector<SimDropRule>{{7, 1}}));
  ASSERT_EQ(d.cameras.size(), 2u);
  const SimCameraDescription& a = d.cameras[0];
  EXPECT_EQ(a.settings.id, 7u);
  EXPECT_EQ(a.settings.label, "Brimlet BX-640 (left)");
  EXPECT_EQ(a.settings.width, 640u);
  EXPECT_EQ(a.settings.height, 480u);
  EXPECT_EQ(a.settings.support, 5u);
  EXPECT_EQ(a.settings.capacity, 0u);
  EXPECT_TRUE(a.settings.locked);
  EXPECT_FALSE(a.attached);
  // The planted count is independent of the table: 99 is kept although the camera has two defect
  // lines.
  EXPECT_EQ(a.plantedCount, 99u);
  EXPECT_EQ(a.table, (std::vector<DefectRecord>{{1, 2, 3, 4}, {65535, 0, 1, 1}}));
  // Camera 8 is compared with a default-constructed camera, so a changed default needs no edit
  // here, apart from the label spelled out below.
  SimCameraDescription defaults;
  defaults.settings.id = 8;
  EXPECT_EQ(d.cameras[1], defaults);
  EXPECT_EQ(defaults.settings.label, "Brimlet BX-2048");
}

// Compares the parsed structures and not the texts, so the formatter is free to write other
// spacing or another number base than the sample.
TEST(SimDescription, FormatParsesBackToTheSameDescription) {
  SimDescription d;
  SimParseError error;
  ASSERT_TRUE(ParseSimDescription(EXAMPLE, d, error));
  d.cameras[1].settings.label = std::string(64, 'L');  // no room for a NUL in the record
  SimDescription again;
  ASSERT_TRUE(ParseSimDescription(FormatSimDescription(d), again, error)) << error.line << ": " << error.message;
  EXPECT_EQ(again.headerComments, d.headerComments);
  EXPECT_EQ(again.delayMs, d.delayMs);
  EXPECT_EQ(again.failRules, d.failRules);
  EXPECT_EQ(again.dropRules, d.dropRules);
  EXPECT_EQ(again.cameras.size(), 2u);
  EXPECT_EQ(again.cameras[0], d.cameras[0]);
  EXPECT_EQ(again.cameras[1], d.cameras[1]);
}

TEST(SimDescription, ATableLineNamesTheFileAndFormatsBack) {
  SimDescription d;
  SimParseError error;
  ASSERT_TRUE(ParseSimDescription(
      "camera 3\n  count 2\n  table line 3 table.txt\nend\ncamera 4\n  defect 1, 2, 3, 4\nend\n", d, error))
      << error.line << ": " << error.message;
  ASSERT_EQ(d.cameras.size(), 2u);
  // The name takes the rest of the line, so words and spaces in it do not end it.
  EXPECT_EQ(d.cameras[0].tableFile, "line 3 table.txt");
  EXPECT_TRUE(d.cameras[0].table.empty()) << "the file is not read by the parser";
  EXPECT_EQ(d.cameras[1].tableFile, "");
  d.cameras[0].table = {{9, 9, 1, 1}};  // as a loader fills it: not written back into the description
  const std::string text = FormatSimDescription(d);
  // Here "end" must follow the table line directly, so a defect line written for the loaded record
  // would break the match.
  EXPECT_THAT(text, testing::HasSubstr("  count 2\n  table line 3 table.txt\nend\n"));
  EXPECT_THAT(text, testing::HasSubstr("  defect 1, 2, 3, 4\nend\n"));
  EXPECT_THAT(text, testing::Not(testing::HasSubstr("9, 9")));
}

// One malformed text, the line (counted from 1) its error must name, and a piece of the expected
// message. Matching a piece leaves the wording around it free to change.
struct BadText {
  const char* text;
  std::size_t line;
  const char* fault;
};

class SimDescriptionError : public testing::TestWithParam<BadText> {};

TEST_P(SimDescriptionError, NamesLineAndFaultAndLeavesDescriptionAlone) {
  // The default description has one camera, so a parser that emptied its output before failing
  // would leave none and be caught below.
  SimDescription d = DefaultSimDescription();
  SimParseError error;
  EXPECT_FALSE(ParseSimDescription(GetParam().text, d, error));
  EXPECT_EQ(error.line, GetParam().line);
  EXPECT_THAT(error.message, testing::HasSubstr(GetParam().fault));
  EXPECT_EQ(d.cameras.size(), 1u) << "nothing taken from a malformed text";
}

// A camera without "end" is reported on its own line when the text runs out (1), but on the next
// camera's line when another one starts (2). Limits are tried one step outside: a label of 65
// characters, 65536 for a 16-bit value, 0x100000000 for a 32-bit one. The words free and locked
// set the same field, so the second of them is a repeat. Case names come from the position in this
// list: an entry added in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Texts, SimDescriptionError,
    testing::Values(
        BadText{"# x\nkamera 1\n", 2, "unknown statement \"kamera\""},
        BadText{"camera 1\nlabel A\n", 1, "has no \"end\""},
        BadText{"camera 1\nend\ncamera 1\nend\n", 3, "described twice"}, BadText{"camera 0\nend\n", 1, "id 0"},
        BadText{"camera 1\nlabel 12345678901234567890123456789012345678901234567890123456789012345\nend\n", 2,
                "longer than 64"},
        BadText{"camera 1\ndefect 1, 2, 3, 65536\nend\n", 2, "bad defect height"},
        BadText{"camera 1\ndefect 1, 2, 3\nend\n", 2, "x, y, width, height"},
        BadText{"camera 1\ndefect 1, -2, 3, 4\nend\n", 2, "bad defect y"},
        BadText{"camera 1\nwidth 12x\nend\n", 2, "bad width"},
        BadText{"camera 1\nwidth 0x100000000\nend\n", 2, "bad width"},
        BadText{"camera 1\nwidth 1\nwidth 2\nend\n", 3, "given twice"},
        BadText{"camera 1\nfree\nlocked\nend\n", 3, "given twice"},
        BadText{"camera 1\ncamera 2\nend\n", 2, "missing \"end\""},
        BadText{"camera 1\ncolour red\nend\n", 2, "unknown camera field"}, BadText{"end\n", 1, "without \"camera\""},
        BadText{"fail Open 1\n", 1, "unknown operation"}, BadText{"fail OpenCamera 0\n", 1, "at least 1"},
        BadText{"fail OpenCamera 1 status=0\n", 1, "other than 0"},
        BadText{"fail ReadMemory 1 silently\n", 1, "\"silently\" applies to WriteMemory only"},
        BadText{"fail WriteMemory 1 silently status=4\n", 1, "one of \"status=\" and \"silently\""},
        BadText{"fail WriteMemory 1 status=4 silently\n", 1, "one of \"status=\" and \"silently\""},
        BadText{"fail OpenCamera 1 sometimes\n", 1, "unexpected"},
        BadText{"fail OpenCamera 1 register=0x19000\n", 1, "\"register=\" does not apply to OpenCamera"},
        BadText{"fail ReadRegisters 1 address=0x19300\n", 1, "\"address=\" does not apply to ReadRegisters"},
        BadText{"fail ListCameras 1 camera=1\n", 1, "\"camera=\" does not apply to ListCameras"},
        BadText{"fail ReadMemory 1 address=8 address=16\n", 1, "\"address=\" given twice"},
        BadText{"fail ReadRegisters 1 register=count\n", 1, "bad register \"count\""},
        BadText{"fail OpenCamera 1 camera=\n", 1, "bad camera \"\""}, BadText{"drop 1 0\n", 1, "at least 1"},
        BadText{"delay\n", 1, "milliseconds"},
        BadText{"camera 1\ntable a.txt\ndefect 1, 1, 1, 1\nend\n", 3, "both \"table\" and \"defect\""},
        BadText{"camera 1\ndefect 1, 1, 1, 1\ntable a.txt\nend\n", 3, "both \"table\" and \"defect\""},
        BadText{"camera 1\ntable a.txt\ntable b.txt\nend\n", 3, "given twice"},
        BadText{"camera 1\ntable tables/a.txt\nend\n", 2, "no folder"},
        BadText{"camera 1\ntable ..\\a.txt\nend\n", 2, "no folder"},
        BadText{"camera 1\ntable\nend\n", 2, "a file name"},
        BadText{"camera 1\ntable a.txt\nend\ncamera 2\ntable a.txt\nend\n", 5, "named twice"}),
    [](const testing::TestParamInfo<BadText>& info) { return "Case" + std::to_string(info.index); });

TEST(FaultPlan, FailsTheNthCallOrEveryCallFromIt) {
  FaultPlan plan;
  plan.Arm({{"ReadRegisters", 2, false, 6}, {"OpenCamera", 3, true, 5}}, {});
  std::vector<std::uint32_t> reads, opens;
  // The two operations alternate, so the rules must count separately. The first hits call 2 alone;
  // the second has the "every" flag set and hits calls 3, 4 and 5.
  for (int i = 0; i < 5; ++i) {
    reads.push_back(plan.OnCall("ReadRegisters").value_or(0));
    opens.push_back(plan.OnCall("OpenCamera").value_or(0));
  }
  EXPECT_EQ(reads, (std::vector<std::uint32_t>{0, 6, 0, 0, 0}));
  EXPECT_EQ(opens, (std::vector<std::uint32_t>{0, 0, 5, 5, 5}));
  EXPECT_EQ(plan.OnCall("ReadMemory"), std::nullopt);
}

// A write lost silently is answered with 0 but must not go ahead, unlike a
// call no rule hits.
TEST(FaultPlan, ASilentRuleAnswersZeroAndStopsTheCall) {
  FaultPlan plan;
  plan.Arm({{"WriteMemory", 2, false, STATUS_OK}}, {});
  // The optionals are kept as they are: value_or(0), as used in the other tests, would make a
  // silent hit look like no hit.
  std::vector<std::optional<std::uint32_t>> answers;
  for (int i = 0; i < 3; ++i) answers.push_back(plan.OnCall("WriteMemory"));
  EXPECT_EQ(answers, (std::vector<std::optional<std::uint32_t>>{std::nullopt, STATUS_OK, std::nullopt}));
}

// A rule aimed at a register, a memory byte or a camera counts only the calls
// aimed there: reordering the other calls cannot move it.
TEST(FaultPlan, AimedRulesCountOnlyTheCallsAimedAtTheirTarget) {
  SimFailRule countRegister{"ReadRegisters", 2, false, 6};
  countRegister.reg = REG_DEFECT_COUNT;
  SimFailRule tableStart{"WriteMemory", 1, true, 4};
  // The target is a single byte, and a write counts when its range covers it. From base + 16 a
  // write starts past it, 8 bytes at base end just before it, and 16 bytes at base take it in.
  tableStart.address = DEFECT_TABLE_BASE + 8;
  SimFailRule secondCamera{"OpenCamera", 1, false, 5};
  secondCamera.cameraId = 2;
  const auto reads = [](std::vector<std::uint32_t> registers) {
    return FaultCall{"ReadRegisters", 1, std::move(registers), 0, 0};
  };
  const auto write = [](std::uint32_t address, std::uint32_t bytes) {
    return FaultCall{"WriteMemory", 1, {}, address, bytes};
  };
  struct Step {
    FaultCall call;
    std::uint32_t status;
  };
  // In the first order the read of height and count together is the second to touch the count
  // register, so it fails, while the width read before it is not counted. In the last order,
  // opening camera 1 and opening with no camera given leave the rule untouched, so the first
  // opening of camera 2 still gets 5.
  const std::vector<std::vector<Step>> orders = {
      {{reads({REG_DEFECT_COUNT}), 0},
       {reads({REG_SENSOR_WIDTH}), 0},
       {reads({REG_SENSOR_HEIGHT, REG_DEFECT_COUNT}), 6},
       {reads({REG_DEFECT_COUNT}), 0}},
      {{reads({REG_SENSOR_WIDTH}), 0},
       {reads({REG_DEFECT_COUNT}), 0},
       {reads({REG_SENSOR_HEIGHT}), 0},
       {reads({REG_DEFECT_SUPPORT}), 0},
       {reads({REG_DEFECT_COUNT}), 6}},
      {{write(DEFECT_TABLE_BASE + 16, 520), 0},
       {write(DEFECT_TABLE_BASE, 8), 0},
       {write(DEFECT_TABLE_BASE + 8, 8), 4},
       {write(DEFECT_TABLE_BASE, 16), 4},
       {FaultCall{"ReadMemory", 1, {}, DEFECT_TABLE_BASE, 16}, 0}},
      {{FaultCall{"OpenCamera", 1, {}, 0, 0}, 0},
       {FaultCall{"OpenCamera", std::nullopt, {}, 0, 0}, 0},
       {FaultCall{"OpenCamera", 2, {}, 0, 0}, 5},
       {FaultCall{"OpenCamera", 2, {}, 0, 0}, 0}},
  };
  for (std::size_t order = 0; order < orders.size(); ++order) {
    SCOPED_TRACE("order " + std::to_string(order));
    // A fresh plan for each order, since counts would otherwise carry over from the one before.
    FaultPlan plan;
    plan.Arm({countRegister, tableStart, secondCamera}, {});
    std::vector<std::uint32_t> statuses, expected;
    for (const Step& step : orders[order]) {
      statuses.push_back(plan.OnCall(step.call).value_or(0));
      expected.push_back(step.status);
    }
    EXPECT_EQ(statuses, expected);
  }
}

TEST(FaultPlan, RearmingKeepsCountsOfRulesStillDescribed) {
  FaultPlan plan;
  const SimFailRule kept{"ReadMemory", 3, false, 1};
  plan.Arm({kept}, {});
  plan.OnCall("ReadMemory");
  plan.OnCall("ReadMemory");
  // The kept rule has counted two calls by now. Arming an equal rule again must carry that 2 over,
  // so that the next call is the third and fails; a restart from 0 would delay the failure by two
  // calls.
  plan.Arm({kept, {"WriteMemory", 1, false, 4}}, {});
  EXPECT_EQ(plan.OnCall("ReadMemory"), 1u) << "third call since the rule was armed";
  EXPECT_EQ(plan.OnCall("WriteMemory"), 4u) << "the new rule counts from its own arming";
}

TEST(FaultPlan, DropFiresOnceAfterTheKthWriteOfThatCamera) {
  FaultPlan plan;
  // The rule {3, 2} waits for the second write of camera 3. The write of camera 4 does not count
  // towards it, and once fired the rule is spent, so the last write passes.
  plan.Arm({}, {{3, 2}});
  SimDropRule fired;
  EXPECT_FALSE(plan.OnWriteTransfer(4, fired));
  EXPECT_FALSE(plan.OnWriteTransfer(3, fired));
  EXPECT_TRUE(plan.OnWriteTransfer(3, fired));
  EXPECT_EQ(fired, (SimDropRule{3, 2}));
  EXPECT_FALSE(plan.OnWriteTransfer(3, fired));
}

}  // namespace
