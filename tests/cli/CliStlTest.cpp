/*
 * Checks the tool's stl command against an in-process build of the same project, and against the
 * independent admesh reader. It also checks refusals and bad input, where nothing may be written,
 * and the value rules the set command applies before saving. ModelFacets loads a project with
 * ch_LoadData, rebuilds it, and asks the exporter for its facet count. Those counts are compared
 * with the header field CountField reads from the written file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "export/ExportPrebench.h"
#include "model/PrebenchModel.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Q(const std::string& s) { return "'" + s + "'"; }

// Every run gets a private application folder (no real settings or tool files).
int Cli(const testsupport::TempDir& dir, const std::string& args, std::string* err = nullptr) {
  return testsupport::RunCli("--appdir " + Q(dir.File("app")) + " " + args, nullptr, err);
}

// The same header read as in the simulate tests: the facet count at offset 80, or 0 for a file
// shorter than 84 bytes.
uint32_t CountField(const std::string& file) {
  const std::vector<unsigned char> b = testsupport::ReadBytes(file);
  if (b.size() < 84) return 0;
  uint32_t v;
  std::memcpy(&v, &b[80], 4);
  return v;
}

// Facet count as Debian's admesh reads the file (its "original" column).
long AdmeshFacets(const std::string& file) {
  // stderr is merged into the pipe so every admesh line can be searched.
  const std::string cmd = "admesh --exact " + Q(file) + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return -1;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The exit status of admesh is ignored; only its printed text counts.
  pclose(p);
  // -2 means admesh did not read the file as binary STL, and -1 means it could not start or
  // printed no facet count. Neither can equal a real count.
  if (out.find("Binary STL") == std::string::npos) return -2;
  const size_t at = out.find("Number of facets");
  if (at == std::string::npos) return -1;
  const size_t colon = out.find(':', at);
  if (colon == std::string::npos) return -1;
  // Takes the first integer after the colon that follows "Number of facets".
  return std::strtol(out.c_str() + colon + 1, nullptr, 10);
}

// The facet count of the sample's model, built here in the test process.
uint64_t ModelFacets(const std::string& project) {
  CPrebenchModel model;
  model.ReleaseMeshes();
  // ch_LoadData returns nonzero on failure, so 0 signals a failed load or rebuild; callers compare
  // it with a count that is never 0 on success.
  if (ch_LoadData(model.base, project)) return 0;
  PREBENCH_INPUT in = model.SetData(true);
  if (model.InputChanged(&in) != MODEL_REBUILD::Rebuilt) return 0;
  return ExportPrebench_FacetCount(model.base);
}

}  // namespace

TEST(CliStl, EightInletSampleIsReadByAdmeshWithTheModelsFacetCount) {
  testsupport::TempDir dir;
  const std::string project = testsupport::SourcePath("samples/junction8.PRE");
  const std::string out = dir.File("j8.stl");
  std::string err;
  ASSERT_EQ(Cli(dir, "stl " + Q(project) + " -o " + Q(out), &err), 0) << err;
  const uint64_t facets = ModelFacets(project);
  // 100 + 300 + 8 × 10400 = 83600 facets, so the file must be 84 + 50 × 83600 = 4 180 084 bytes.
  EXPECT_EQ(facets, 100u + 300u + 8 * 10400u);
  EXPECT_EQ(std::filesystem::file_size(out), 84 + 50 * facets);
  EXPECT_EQ(CountField(out), facets);
  EXPECT_EQ(AdmeshFacets(out), static_cast<long>(facets));
}

TEST(CliStl, SamplesAllBuild) {
  testsupport::TempDir dir;
  for (const char* name : {"junction2", "deadend", "rooftop"}) {
    const std::string project = testsupport::SourcePath(std::string("samples/") + name + ".PRE");
    const std::string out = dir.File(std::string(name) + ".stl");
    std::string err;
    ASSERT_EQ(Cli(dir, "stl " + Q(project) + " -o " + Q(out), &err), 0) << name << ": " << err;
    // For every sample the header count equals what the exporter reports in-process.
    EXPECT_EQ(CountField(out), ModelFacets(project)) << name;
  }
}

TEST(CliStl, RefusesToOverwriteWithoutForce) {
  testsupport::TempDir dir;
  const std::string project = testsupport::SourcePath("samples/junction2.PRE");
  const std::string out = dir.File("x.stl");
  testsupport::WriteText(out, "keep me");
  std::string err;
  // Only a nonzero exit is required here, unlike the exact codes checked elsewhere.
  EXPECT_NE(Cli(dir, "stl " + Q(project) + " -o " + Q(out), &err), 0);
  EXPECT_NE(err.find("--force"), std::string::npos) << err;
  EXPECT_EQ(testsupport::ReadText(out), "keep me");
  EXPECT_EQ(Cli(dir, "stl " + Q(project) + " -o " + Q(out) + " --force"), 0);
  // After --force the file is rewritten, and its size fits its own header count.
  EXPECT_EQ(std::filesystem::file_size(out), 84 + 50 * uint64_t{CountField(out)});
}

TEST(CliStl, BadInputFailsWithoutWritingAnything) {
  testsupport::TempDir dir;
  const std::string out = dir.File("x.stl");
  std::string err;
  // Missing project, not a project file, a prebench too small to build, bad usage.
  EXPECT_EQ(Cli(dir, "stl " + Q(dir.File("missing.PRE")) + " -o " + Q(out), &err), 2);
  EXPECT_NE(err.find("cannot read project"), std::string::npos) << err;
  testsupport::WriteText(dir.File("bad.PRE"), "not a project");
  EXPECT_EQ(Cli(dir, "stl " + Q(dir.File("bad.PRE")) + " -o " + Q(out)), 2);

  CPrebenchModel small;
  // A model that can be saved and loaded but not built: 100 is below the 300 mm minimum, so the
  // stl command gives exit 1, not 2.
  small.base.radius = 100;
  ASSERT_FALSE(ch_SaveData(small.base, dir.File("small.PRE")));
  EXPECT_EQ(Cli(dir, "stl " + Q(dir.File("small.PRE")) + " -o " + Q(out), &err), 1);
  EXPECT_NE(err.find("below 300 mm"), std::string::npos) << err;

  // Writing over the input project is refused even with --force, and the project keeps exactly the
  // size of one BASE record.
  EXPECT_EQ(
      Cli(dir, "stl " + Q(dir.File("small.PRE")) + " -o " + Q(dir.File("small.PRE")) + " --force"),
      2);
  EXPECT_EQ(testsupport::ReadBytes(dir.File("small.PRE")).size(), sizeof(BASE));
  // A missing project argument and a missing -o are usage errors, and x.stl is never created by
  // any of these runs.
  EXPECT_EQ(Cli(dir, "stl -o " + Q(out)), 2);
  EXPECT_EQ(Cli(dir, "stl " + Q(dir.File("small.PRE"))), 2);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(CliSet, AppliesTheFormsInputRules) {
  testsupport::TempDir dir;
  const std::string pre = dir.File("x.PRE");
  ASSERT_EQ(Cli(dir, "new " + Q(pre)), 0);
  auto load = [&pre]() {
    // Each call builds a fresh model from the file as saved, so every check sees only what set
    // stored.
    auto m = std::make_unique<CPrebenchModel>();
    m->ReleaseMeshes();
    EXPECT_FALSE(ch_LoadData(m->base, pre));
    return m;
  };
  const double kPi = 3.14159265358979323846;

  // Apex: the value not set follows the one set, whatever the entry mode.
  ASSERT_EQ(Cli(dir, "set " + Q(pre) + " apexAngle=20"), 0);
  auto m = load();
  // With the default radius 508, tan(20°) × 508 ≈ 184.9. Setting the angle also stores the
  // matching height, and leaves apexByAngle off.
  EXPECT_NEAR(m->base.apexHeight, std::tan(20 * kPi / 180) * 508, 1e-9);
  EXPECT_FALSE(m->base.apexByAngle);
  ASSERT_EQ(Cli(dir, "set " + Q(pre) + " apexHeight=101.6 radius=600"), 0);
  m = load();
  // With height 101.6 and radius 600, atan(101.6 / 600) ≈ 9.61°, computed against the new radius
  // set in the same command.
  EXPECT_NEAR(m->base.apexAngle, std::atan(101.6 / 600) * 180 / kPi, 1e-9);

  // Percentages: clamped and coupled.
  ASSERT_EQ(Cli(dir, "set " + Q(pre) + " inletPct=-3 outletPct=100"), 0);
  m = load();
  // Both pairs, the negative inlet value and the 120 % inlet with a 15 % outlet, end as 100 for
  // both fields.
  EXPECT_EQ(m->base.inletPct, 100.0);
  EXPECT_EQ(m->base.outletPct, 100.0);
  ASSERT_EQ(Cli(dir, "set " + Q(pre) + " inletPct=120 outletPct=15"), 0);
  m = load();
  EXPECT_EQ(m->base.inletPct, 100.0);
  EXPECT_EQ(m->base.outletPct, 100.0);

  // Block thickness above the built-in tool's cutting length (254): refused, file unchanged
  // (the form would clamp it; a command that saves without asking must not store another
  // value than was asked for).
  std::string err;
  // The raw bytes before the rejected sets; every refusal must leave them identical.
  const auto before = testsupport::ReadBytes(pre);
  for (const char* value : {"300", "1999"}) {
    ASSERT_EQ(Cli(dir, "set " + Q(pre) + " blockThickness=" + value, &err), 2) << value;
    EXPECT_NE(err.find(std::string("blockThickness = ") + value + " is above the cutting length"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("254 mm"), std::string::npos) << err;
    // The refusal is a plain usage message (exit 2) without the "Error Message" text.
    EXPECT_EQ(err.find("Error Message"), std::string::npos) << err;
    EXPECT_EQ(testsupport::ReadBytes(pre), before);
  }
  // Valid values are stored exactly as given; the comparisons on doubles are exact.
  ASSERT_EQ(Cli(dir, "set " + Q(pre) + " blockThickness=120 apexPosition=0.29", &err), 0);
  m = load();
  EXPECT_EQ(m->base.blockThickness, 120.0);
  EXPECT_EQ(m->base.apexPosition, 0.29);
}

TEST(CliStl, WarnsAboutChannelsWithoutSurface) {
  testsupport::TempDir dir;
  const std::string pre = dir.File("steep.PRE"), out = dir.File("steep.stl");
  ASSERT_EQ(Cli(dir, "new " + Q(pre)), 0);
  // The channel argument is quoted so its brackets reach the tool unchanged.
  ASSERT_EQ(Cli(dir, "set " + Q(pre) + " draftAngle=90 'channel[1].enabled=1'"), 0);
  std::string err;
  ASSERT_EQ(Cli(dir, "stl " + Q(pre) + " -o " + Q(out), &err), 0) << err;
  // A channel without surface only warns: the exit stays 0, the message names channel 2, and the
  // file holds 400 facets.
  EXPECT_NE(err.find("channel 2 has no surface"), std::string::npos) << err;
  EXPECT_EQ(CountField(out), 400u);
}
