#include "app/desktop/commands/ManualLocation.h"

#include <filesystem>
#include <system_error>

// VORN_DOC_DIR_FROM_PROGRAM_DIR comes from the install layout (packaging): relative, so a
// moved or packaged tree still finds its manual.

std::string help_ManualFolder(const std::string& programFolder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path docFolder =
      (fs::path(programFolder) / VORN_DOC_DIR_FROM_PROGRAM_DIR).lexically_normal();
  for (const fs::path& folder : {fs::path(programFolder), docFolder}) {
    if (fs::is_regular_file(folder / kManualFileName, ec)) return folder.string();
  }
  if (fs::is_directory(docFolder, ec)) return docFolder.string();
  return programFolder;
}
