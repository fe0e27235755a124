#include "sim/model/SimDescription.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/model/FaultPlan.h"

namespace {

const char kExample[] =
    "# Two cameras on the bench\n"
    "delay 5\n"
    "fail WriteMemory 2 every status=6\n"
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
  ASSERT_TRUE(ParseSimDescription(kExample, d, error)) << error.line << ": " << error.message;
  EXPECT_EQ(d.headerComments, std::vector<std::string>{"# Two cameras on the bench"});
  EXPECT_EQ(d.delayMs, 5u);
  ASSERT_EQ(d.failRules.size(), 1u);
  EXPECT_EQ(d.failRules[0], (SimFailRule{"WriteMemory", 2, true, 6}));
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
  EXPECT_EQ(a.plantedCount, 99u);
  EXPECT_EQ(a.table, (std::vector<DefectRecord>{{1, 2, 3, 4}, {65535, 0, 1, 1}}));
  SimCameraDescription defaults;
  defaults.settings.id = 8;
  EXPECT_EQ(d.cameras[1], defaults);
  EXPECT_EQ(defaults.settings.label, "Brimlet BX-2048");
}

TEST(SimDescription, FormatParsesBackToTheSameDescription) {
  SimDescription d;
  SimParseError error;
  ASSERT_TRUE(ParseSimDescription(kExample, d, error));
  d.cameras[1].settings.label = std::string(64, 'L');  // no room for a NUL in the record
  SimDescription again;
  ASSERT_TRUE(ParseSimDescription(FormatSimDescription(d), again, error)) << error.line << ": " << error.message;
  EXPECT_EQ(again.headerComments, d.headerComments);
  EXPECT_EQ(again.delayMs, d.delayMs);
  EXPECT_EQ(again.failRules.size(), 1u);
  EXPECT_EQ(again.dropRules, d.dropRules);
  EXPECT_EQ(again.cameras.size(), 2u);
  EXPECT_EQ(again.cameras[0], d.cameras[0]);
  EXPECT_EQ(again.cameras[1], d.cameras[1]);
}

struct BadText {
  const char* text;
  std::size_t line;
  const char* fault;
};

class SimDescriptionError : public testing::TestWithParam<BadText> {};

TEST_P(SimDescriptionError, NamesLineAndFaultAndLeavesDescriptionAlone) {
  SimDescription d = DefaultSimDescription();
  SimParseError error;
  EXPECT_FALSE(ParseSimDescription(GetParam().text, d, error));
  EXPECT_EQ(error.line, GetParam().line);
  EXPECT_THAT(error.message, testing::HasSubstr(GetParam().fault));
  EXPECT_EQ(d.cameras.size(), 1u) << "nothing taken from a malformed text";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SimDescriptionError,
    testing::Values(BadText{"# x\nkamera 1\n", 2, "unknown statement \"kamera\""},
                    BadText{"camera 1\nlabel A\n", 1, "has no \"end\""},
                    BadText{"camera 1\nend\ncamera 1\nend\n", 3, "described twice"},
                    BadText{"camera 0\nend\n", 1, "id 0"},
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
                    BadText{"camera 1\ncolour red\nend\n", 2, "unknown camera field"},
                    BadText{"end\n", 1, "without \"camera\""},
                    BadText{"fail Open 1\n", 1, "unknown operation"},
                    BadText{"fail OpenCamera 0\n", 1, "at least 1"},
                    BadText{"fail OpenCamera 1 status=0\n", 1, "other than 0"},
                    BadText{"fail OpenCamera 1 sometimes\n", 1, "unexpected"},
                    BadText{"drop 1 0\n", 1, "at least 1"},
                    BadText{"delay\n", 1, "milliseconds"}),
    [](const testing::TestParamInfo<BadText>& info) { return "Case" + std::to_string(info.index); });

TEST(FaultPlan, FailsTheNthCallOrEveryCallFromIt) {
  FaultPlan plan;
  plan.Arm({{"ReadRegisters", 2, false, 6}, {"OpenCamera", 3, true, 5}}, {});
  std::vector<std::uint32_t> reads, opens;
  for (int i = 0; i < 5; ++i) {
    reads.push_back(plan.OnCall("ReadRegisters"));
    opens.push_back(plan.OnCall("OpenCamera"));
  }
  EXPECT_EQ(reads, (std::vector<std::uint32_t>{0, 6, 0, 0, 0}));
  EXPECT_EQ(opens, (std::vector<std::uint32_t>{0, 0, 5, 5, 5}));
  EXPECT_EQ(plan.OnCall("ReadMemory"), 0u);
}

TEST(FaultPlan, RearmingKeepsCountsOfRulesStillDescribed) {
  FaultPlan plan;
  const SimFailRule kept{"ReadMemory", 3, false, 1};
  plan.Arm({kept}, {});
  plan.OnCall("ReadMemory");
  plan.OnCall("ReadMemory");
  plan.Arm({kept, {"WriteMemory", 1, false, 4}}, {});
  EXPECT_EQ(plan.OnCall("ReadMemory"), 1u) << "third call since the rule was armed";
  EXPECT_EQ(plan.OnCall("WriteMemory"), 4u) << "the new rule counts from its own arming";
}

TEST(FaultPlan, DropFiresOnceAfterTheKthWriteOfThatCamera) {
  FaultPlan plan;
  plan.Arm({}, {{3, 2}});
  SimDropRule fired;
  EXPECT_FALSE(plan.OnWriteTransfer(4, fired));
  EXPECT_FALSE(plan.OnWriteTransfer(3, fired));
  EXPECT_TRUE(plan.OnWriteTransfer(3, fired));
  EXPECT_EQ(fired, (SimDropRule{3, 2}));
  EXPECT_FALSE(plan.OnWriteTransfer(3, fired));
}

}  // namespace
