/*
 * Decides before the window toolkit starts whether vornbase can answer from the command line
 * alone. start_AnswerWithoutWindow scans the arguments for --help or --version, prints the answer
 * to out and returns 0. Otherwise it returns 1, with a message on err, when HasDisplay finds no
 * platform or display variable and no platform argument. An empty optional tells the caller to go
 * on and open the window.
 */
#include "app/desktop/StartOptions.h"

#include <cstdlib>
#include <string_view>

#include "core/UpdateVersions.h"

namespace {

const char* const kHelp =
    "Usage: vornbase [PROJECT.PRE]\n"
    "  or:  vornbase --render PROJECT.PRE -o OUT.png [OPTIONS]\n"
    "\n"
    "VORN Base, CAM for manhole prebenches: opens the main window, with the project\n"
    "PROJECT.PRE when one is given. The command line front end is vornbase-cli.\n"
    "\n"
    "Options:\n"
    "  --render           draw a picture of the part without a window\n"
    "                     (see 'vornbase --render --help')\n"
    "  --screenshot FILE  save a picture of the main window as FILE (PNG) once it is\n"
    "                     up, then quit\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Settings, the default prebench, the default tool and the machine file live in\n"
    "$XDG_DATA_HOME/VORN/vornbase (by default ~/.local/share/VORN/vornbase).\n"
    "\n"
    "Exit codes: 0 the window was closed, or the help, version or picture given; 1 the\n"
    "work failed (no display to show the window on, a picture that could not be\n"
    "written, an internal failure); 2 bad usage or an input that cannot be used (with\n"
    "--render).\n";

// Unset and empty variables both count as not set.
bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Without a platform chosen, Qt picks X11 or Wayland and aborts the process when neither
// can be reached.
bool HasDisplay(int argc, char** argv) {
  if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // The platform option counts in both its one-dash and two-dash forms, with or without '='.
    if (a == "-platform" || a == "--platform" || a.starts_with("-platform=") ||
        a.starts_with("--platform="))
      return true;
  }
  return false;
}

}  // namespace

std::optional<int> start_AnswerWithoutWindow(int argc, char** argv, std::ostream& out,
                                             std::ostream& err) {
  // --help or --version anywhere on the line is answered before the display check, and whichever
  // of them comes first decides.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      out << kHelp;
      return 0;
    }
    if (a == "--version") {
      out << "vornbase (VORN Base) " << upg_VersionText(upg_RunningVersion()) << "\n";
      return 0;
    }
  }
  if (!HasDisplay(argc, argv)) {
    err << "vornbase: no display to show the window on (DISPLAY is not set); 'vornbase "
           "--render' draws a picture without one\n";
    return 1;
  }
  return std::nullopt;
}
