// Flats at two apertures: the shadows that move or change size between them
// are named dust for certain, a shadow that stays as it is is not, and the
// table is the planted defects' all the same.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "FindingSupport.h"
#include "finder/FindRun.h"
#include "finder/series/ApertureDust.h"

namespace {

DustShadow Shadow(double x, double y, double diameter) { return {x, y, diameter, 0.1}; }

// Geometry alone: which pairs of shadows the comparison names.
TEST(ApertureDust, NamesShadowsThatMoveOrChangeSize) {
  const struct {
    const char* what;
    DustShadow wide, narrow;
    bool certain;
  } cases[] = {
      {"stays", Shadow(100, 100, 40), Shadow(100.5, 99.6, 40.8), false},
      {"moves 6 pixels", Shadow(100, 100, 40), Shadow(106, 100, 40), true},
      {"shrinks by a third", Shadow(100, 100, 60), Shadow(100, 100, 40), true},
      {"no overlap: another dust", Shadow(100, 100, 20), Shadow(140, 100, 20), false},
  };
  for (const auto& c : cases) {
    const std::vector<CertainDust> found = CompareApertures({{8, {c.narrow}}, {2.8, {c.wide}}});
    ASSERT_EQ(found.size(), c.certain ? 1u : 0u) << c.what;
    if (!c.certain) continue;
    EXPECT_DOUBLE_EQ(found[0].wideF, 2.8) << c.what;
    EXPECT_DOUBLE_EQ(found[0].narrowF, 8) << c.what;
    EXPECT_DOUBLE_EQ(found[0].wide.x, c.wide.x) << c.what;
    EXPECT_DOUBLE_EQ(found[0].narrow.x, c.narrow.x) << c.what;
  }
  // The same aperture twice compares nothing.
  EXPECT_TRUE(CompareApertures({{4, {Shadow(100, 100, 40)}}, {4, {Shadow(110, 100, 30)}}}).empty());
}

// Two synthetic sensors alike but for the dust: "dark/N" and "flat/N" from
// the wide one, "narrow/N" the narrow one's flats.
struct TwoApertures {
  std::unique_ptr<SyntheticSensor> wide, narrow;

  FrameOpener Opener() const {
    return [this](const std::string& path, const RawFrameLayout* raw, std::string& error) {
      if (path.rfind("narrow/", 0) == 0)
        return narrow->Open(true, static_cast<std::uint32_t>(std::stoul(path.substr(7))));
      return wide->Opener()(path, raw, error);
    };
  }
};

std::vector<std::string> Paths(const char* prefix, int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) paths.push_back(prefix + std::to_string(i));
  return paths;
}

TEST(ApertureDust, FindRunNamesTheMovedShadowsAndKeepsTheTable) {
  for (ColourFilter filter : {ColourFilter::None, ColourFilter::RGGB}) {
    SensorModel model = SmallSensor(5);
    model.width = 320;
    model.height = 240;
    model.prnu = 0.01;
    model.filter = filter;
    SensorModel narrowModel = model;
    // Dust: narrower, deeper and farther out at f/8; sharp and soft.
    const DustShadowModel dust[] = {
        {70, 60, 50, 0.08, 2.5, false}, {240, 70, 44, 0.06, 0, false}, {90, 180, 60, 0.07, 2, true}};
    for (const DustShadowModel& d : dust) {
      model.shadows.push_back(d);
      DustShadowModel n = d;
      n.x = 160 + (d.x - 160) * 1.06;
      n.y = 120 + (d.y - 120) * 1.06;
      n.diameter = d.diameter * 0.7;
      n.depth = d.depth * 1.4;
      narrowModel.shadows.push_back(n);
    }
    // A shallow patch that does not change with the aperture.
    const DustShadowModel fixed{250, 180, 46, 0.06, 2.5, false};
    model.shadows.push_back(fixed);
    narrowModel.shadows.push_back(fixed);
    const std::vector<PlantedDefect> planted = {{{71, 61, 1, 1}, PlantKind::Dead, 0},
                                                {{200, 140, 3, 3}, PlantKind::Dead, 0},
                                                {{30, 200, 1, 1}, PlantKind::Hot, 20}};
    TwoApertures sensors{std::make_unique<SyntheticSensor>(model, planted),
                         std::make_unique<SyntheticSensor>(narrowModel, planted)};
    FindRequest request;
    request.darkPaths = Paths("dark/", 8);
    request.flatGroups = {{2.8, Paths("flat/", 8)}, {8, Paths("narrow/", 8)}};
    std::ostringstream out, err;
    DefectTable table;
    ASSERT_EQ(RunFind(request, sensors.Opener(), out, err, &table), FIND_OK) << err.str();

    const std::string what = filter == ColourFilter::None ? "monochrome" : "RGGB";
    DefectTable truth;
    for (const PlantedDefect& p : planted) truth.Store(p.rect);
    EXPECT_EQ(FormatDefectList(table), FormatDefectList(truth)) << what << "\n" << err.str();

    // The summary's line names each moved shadow at both apertures, and not the fixed patch.
    const std::string summary = err.str();
    const std::size_t at = summary.find("dust for certain: 3 shadows move or change size with the aperture:");
    ASSERT_NE(at, std::string::npos) << what << "\n" << summary;
    const std::string line = summary.substr(at, summary.find('\n', at) - at);
    for (std::size_t k = 0; k < 3; ++k) {
      const DustShadowModel& d = model.shadows[k];
      const DustShadowModel& n = narrowModel.shadows[k];
      const std::string wide = "at " + std::to_string(std::lround(d.x)) + ", " + std::to_string(std::lround(d.y)) + ",";
      const std::string narrow =
          "at " + std::to_string(std::lround(n.x)) + ", " + std::to_string(std::lround(n.y)) + ",";
      // The centre is measured to a pixel: either neighbour of the rounded figure will do.
      bool wideNamed = false, narrowNamed = false;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
          const std::string w =
              "at " + std::to_string(std::lround(d.x) + dx) + ", " + std::to_string(std::lround(d.y) + dy) + ",";
          const std::string v =
              "at " + std::to_string(std::lround(n.x) + dx) + ", " + std::to_string(std::lround(n.y) + dy) + ",";
          wideNamed = wideNamed || line.find(w + " ") != std::string::npos;
          narrowNamed = narrowNamed || line.find(v + " ") != std::string::npos;
        }
      EXPECT_TRUE(wideNamed) << what << ": " << wide << " at f/2.8 missing from " << line;
      EXPECT_TRUE(narrowNamed) << what << ": " << narrow << " at f/8 missing from " << line;
    }
    EXPECT_EQ(line.find("at 250, 180,"), std::string::npos) << what << ": " << line;
  }
}

// A group alone has nothing to be compared with; a group without frames is refused.
TEST(ApertureDust, RefusesFlatGroupsThatCannotBeCompared) {
  const SyntheticSensor sensor(SmallSensor(3), {});
  const struct {
    std::vector<FlatGroup> groups;
    const char* says;
  } cases[] = {
      {{{8, Paths("flat/", 2)}}, "nothing to be compared with"},
      {{{8, Paths("flat/", 2)}, {8, Paths("flat/", 2)}}, "nothing to be compared with"},
      {{{8, Paths("flat/", 2)}, {2.8, {}}}, "The flat frames at f/2.8 name no file."},
      {{{8, Paths("flat/", 2)}, {0.1, Paths("flat/", 2)}}, "not from f/0.5 to f/128"},
  };
  for (const auto& c : cases) {
    FindRequest request;
    request.darkPaths = Paths("dark/", 2);
    request.flatGroups = c.groups;
    std::ostringstream out, err;
    EXPECT_EQ(RunFind(request, sensor.Opener(), out, err), FIND_WRONG_USAGE) << c.says;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
  }
}

}  // namespace
