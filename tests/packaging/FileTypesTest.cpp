// The file types the package installs, as the desktop sees them: shared-mime-info's own
// compiler and GIO's content-type lookup on a throw-away data folder, so a double-click opens
// a project in VORN Base and G-code in a text editor.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

const char* const kProjectType = "application/x-vornbase-project";

bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string MimeXml() { return testsupport::SourcePath("packaging/vornbase-mime.xml"); }

std::vector<unsigned char> Sample(const std::string& name) {
  return testsupport::ReadBytes(testsupport::SourcePath("samples/" + name));
}

std::vector<unsigned char> WithInt32(std::vector<unsigned char> bytes, size_t offset,
                                     int32_t value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);  // little-endian, as the files
  return bytes;
}

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class FileTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Installed("update-mime-database") || !Installed("gio"))
      GTEST_SKIP() << "shared-mime-info or gio is not installed";
    std::filesystem::create_directories(tmp_.path() / "data/mime/packages");
    std::filesystem::copy_file(MimeXml(), tmp_.path() / "data/mime/packages/vornbase.xml");
    std::string err;
    ASSERT_EQ(testsupport::RunCommand(
                  Env() + " update-mime-database '" + tmp_.File("data/mime") + "'", nullptr, &err),
              0)
        << err;
    EXPECT_EQ(err, "") << "the compiler complains about the file type definitions";
  }

  std::string Env() const {
    return "env XDG_DATA_HOME='" + tmp_.File("data") + "' XDG_DATA_DIRS=/usr/share";
  }

  std::string TypeOf(const std::string& name, const std::vector<unsigned char>& bytes) {
    testsupport::WriteBytes(tmp_.File(name), bytes);
    std::string out, err;
    EXPECT_EQ(
        testsupport::RunCommand(
            Env() + " gio info -a standard::content-type '" + tmp_.File(name) + "'", &out, &err),
        0)
        << err;
    const std::string key = "standard::content-type: ";
    const size_t at = out.find(key);
    if (at == std::string::npos) return "(none) " + out;
    return out.substr(at + key.size(), out.find('\n', at) - at - key.size());
  }

  testsupport::TempDir tmp_;
};

TEST_F(FileTypes, ProjectsByNameAndByContent) {
  for (const char* sample :
       {"junction8.PRE", "junction2.PRE", "deadend.PRE", "channel.PRE", "rooftop.PRE"}) {
    EXPECT_EQ(TypeOf(sample, Sample(sample)), kProjectType) << sample;
    EXPECT_EQ(TypeOf("renamed", Sample(sample)), kProjectType) << sample;
  }
  // Content outweighs another type's name.
  EXPECT_EQ(TypeOf("project.nc", Sample("junction8.PRE")), kProjectType);
  EXPECT_EQ(TypeOf("project.bin", Sample("rooftop.PRE")), kProjectType);
}

// Records the program refuses are not projects by content: another version word, a prebench
// type, cross-section or top shape outside the program's values.
TEST_F(FileTypes, RefusedRecordsAreNotProjectsByContent) {
  const std::vector<unsigned char> project = Sample("junction8.PRE");
  const struct {
    size_t offset;
    int32_t value;
  } faults[] = {{0, 206}, {0, 207 + 256}, {4, 4}, {4, -1}, {101, 4}, {105, 2}};
  for (const auto& f : faults) {
    EXPECT_NE(TypeOf("record", WithInt32(project, f.offset, f.value)), kProjectType)
        << "offset " << f.offset << " value " << f.value;
  }
}

TEST_F(FileTypes, GCodeIsTextByEitherCase) {
  const std::vector<unsigned char> gcode =
      Bytes("%\n(VORN Base)\nG90 G21\nG0 Z25.4\nG1 X10.5 Y-3 Z2 F1200\nM30\n%\n");
  for (const char* name : {"layer1.NC", "layer1.nc", "LAYER2.Nc"})
    EXPECT_EQ(TypeOf(name, gcode), "text/x-gcode") << name;
  // The same name on a NetCDF data file stays NetCDF, by its signature.
  std::vector<unsigned char> netcdf = Bytes("CDF");
  netcdf.insert(netcdf.end(), {1, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0});
  EXPECT_EQ(TypeOf("climate.nc", netcdf), "application/x-netcdf");
}

// The desktop entry opens the project type the file type definitions declare.
TEST(DesktopEntry, OpensProjects) {
  const std::string entry =
      testsupport::ReadText(testsupport::SourcePath("packaging/vornbase.desktop"));
  EXPECT_NE(entry.find("\nMimeType=application/x-vornbase-project;\n"), std::string::npos);
  EXPECT_NE(entry.find("\nExec=vornbase %f\n"), std::string::npos);
  const std::string xml = testsupport::ReadText(MimeXml());
  EXPECT_NE(xml.find("<mime-type type=\"application/x-vornbase-project\">"), std::string::npos);
}

TEST(FileTypeDefinitions, WellFormedXml) {
  if (!Installed("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  std::string err;
  EXPECT_EQ(testsupport::RunCommand("xmllint --noout '" + MimeXml() + "'", nullptr, &err), 0)
      << err;
}

}  // namespace
