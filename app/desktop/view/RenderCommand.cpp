/*
 * Runs the --render command. It parses the options, checks the output and the application folder's
 * files, reads and builds the project, optionally calculates and simulates the milling, frames
 * everything in the view and draws it offscreen into a PNG. The steps run in that order, and each
 * failure returns at once: 2 for bad usage or unusable input, 1 for work that failed. Parse fills
 * OPTIONS, ReadProject and BuildModel prepare the model, and OffscreenRenderer draws the
 * VIEW_SCENE that render_Main assembles.
 */
#include "app/desktop/view/RenderCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TriMesh/TriangleMesh.h"
#include "app/desktop/view/OffscreenRender.h"
#include "app/desktop/view/PictureFile.h"
#include "cam/Cnc.h"
#include "cam/CncFields.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "cam/WorkEstimate.h"
#include "core/ConsoleFrontEnd.h"
#include "core/FileIO.h"
#include "core/Reg.h"
#include "core/Units.h"
#include "model/BaseFields.h"
#include "model/PrebenchModel.h"
#include "simulation/SimuRun.h"
#include "simulation/Simulation.h"
#include "view/Camera.h"
#include "view/View.h"

namespace {

const char* kUsage =
    "Usage: vornbase --render PROJECT.PRE -o OUT.png [--size WxH] [--view DIRECTION]\n"
    "                [--paths] [--simulation] [--grid] [--points] [--no-surfaces]\n"
    "                [--theme FILE.THEME] [--appdir DIR] [--force]\n"
    "\n"
    "Draws the 3D view of a prebench project into a PNG picture without opening a window:\n"
    "the same camera rules, colours and switches as the program's view, framed to show\n"
    "everything drawn. Works under xvfb-run or with the offscreen platform.\n"
    "\n"
    "  -o, --output OUT.png  the picture (PNG)\n"
    "  --size WxH            picture size in pixels (default 1280x800)\n"
    "  --view DIRECTION      iso, -iso, top, bottom, front, back, left or right (default iso)\n"
    "  --paths               calculate the milling and draw its tool paths\n"
    "  --simulation          also simulate the milling and draw the simulated stock\n"
    "  --grid                draw the floor grid\n"
    "  --points              draw the points of the tool paths\n"
    "  --no-surfaces         leave out the prebench surfaces (View > Render Surfaces off)\n"
    "  --theme FILE.THEME    colours and switches of a theme instead of the view file\n"
    "  --appdir DIR          the application folder (view file, default tool file, settings)\n"
    "  --force               replace an existing picture\n"
    "\n"
    "Progress goes to stderr. Exit code 0 when the picture was written, 1 when the project\n"
    "could not be built or drawn or the picture not written, 2 on bad usage or an input or\n"
    "output that cannot be used (a missing or damaged project, tool, settings or view file, a\n"
    "value out of range, a picture that exists without --force, a read-only file, a pipe or a\n"
    "folder as output). A picture is written whole or not at all.\n";

// Both print the message on stderr under the command's prefix; Usage returns 2 and Fail returns 1.
int Usage(const std::string& message) {
  std::fprintf(stderr, "vornbase --render: %s\n", message.c_str());
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "vornbase --render: %s\n", message.c_str());
  return 1;
}

bool ParseSize(const std::string& text, int& w, int& h) {
  // The text is split at the first x or X: "1600x1000" gives 1600 and 1000, while "1600x", "x800"
  // and "1600x1000px" fail on an empty or trailing part. strtol also accepts a leading sign or
  // spaces, and an overflowing number comes back as LONG_MAX, which fails the range check.
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  const std::string a = text.substr(0, x), b = text.substr(x + 1);
  char* end = nullptr;
  const long lw = std::strtol(a.c_str(), &end, 10);
  if (a.empty() || *end) return false;
  const long lh = std::strtol(b.c_str(), &end, 10);
  if (b.empty() || *end) return false;
  if (lw < 16 || lh < 16 || lw > 16384 || lh > 16384) return false;
  w = static_cast<int>(lw);
  h = static_cast<int>(lh);
  return true;
}

struct OPTIONS {
  std::string project, output, theme, appDir;
  int width = 1280, height = 800;
  VIEW_DIRECTION direction = VIEW_DIRECTION::Iso;
  bool paths = false, simulation = false, grid = false, points = false, noSurfaces = false;
  bool force = false, help = false;
};

// Returns 0 when parsed, otherwise the exit code (usage message printed).
int Parse(int argc, char** argv, OPTIONS& o) {
  std::vector<std::string> args;
  // Every --render is dropped wherever it appears, since render_IsCommand only needs it to be
  // present.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--render") != 0) args.emplace_back(argv[i]);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Checked before any branch so that a trailing -o or --size is reported. The next argument is
    // taken as the value even when it starts with '-'.
    const bool takesValue = a == "-o" || a == "--output" || a == "--size" || a == "--view" ||
                            a == "--theme" || a == "--appdir";
    if (takesValue && i + 1 >= args.size()) return Usage(a + " needs a value");
    // --help does not stop the loop, so a later bad option still returns its error. Only after the
    // loop does help skip the checks for a project and an output.
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "-o" || a == "--output") {
      o.output = args[++i];
    } else if (a == "--size") {
      if (!ParseSize(args[++i], o.width, o.height))
        return Usage("--size needs WIDTHxHEIGHT, each from 16 to 16384 pixels (e.g. 1600x1000)");
    } else if (a == "--view") {
      if (!View_ParseDirection(args[++i].c_str(), o.direction))
        return Usage("unknown view '" + args[i] +
                     "' (iso, -iso, top, bottom, front, back, left, right)");
    } else if (a == "--theme") {
      o.theme = args[++i];
    } else if (a == "--appdir") {
      o.appDir = args[++i];
    } else if (a == "--paths") {
      o.paths = true;
    } else if (a == "--simulation") {
      // --simulation needs the tool paths, so it switches them on as well.
      o.simulation = o.paths = true;
    } else if (a == "--grid") {
      o.grid = true;
    } else if (a == "--points") {
      o.points = true;
    } else if (a == "--no-surfaces") {
      o.noSurfaces = true;
    } else if (a == "--force") {
      o.force = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option '" + a + "' (see 'vornbase --render --help')");
    } else if (o.project.empty()) {
      o.project = a;
    } else {
      return Usage("more than one project file given");
    }
  }
  if (o.help) return 0;
  if (o.project.empty()) return Usage("no project file given (see 'vornbase --render --help')");
  if (o.output.empty()) return Usage("no output picture given (-o OUT.png)");
  return 0;
}

// Why a file of the application folder that was loaded cannot be used, or "": the
// built-in values in its place would change the picture without a word.
std::string AppFileProblem(const std::string& path, const char* what) {
  // div_WhyHeld gives the reason the file cannot be used, or an empty string when it can.
  const std::string why = div_WhyHeld(path);
  if (why.empty()) return why;
  return std::string("the ") + what + " '" + path + "' cannot be used: " + why +
         "; repair or remove it";
}

// Reads the project with the checks of the command line: the file, its ranges and choices,
// and the default tool. Returns 0, or the exit code with the message in `error`.
int ReadProject(CPrebenchModel& model, const std::string& path, std::string& error) {
  // The default tool comes first: its file and values are checked, then its step-over, radius and
  // cutting length go into the model's milling settings.
  cnc.LoadCncParmDefaults();
  error = AppFileProblem(Cnc::DefaultFileName(), "default tool file");
  if (error.empty()) error = cnc_CheckValues(cnc);
  if (!error.empty()) return 2;
  model.milling.stepOver = cnc.stepOver;
  model.milling.toolRadius = cnc.toolRadius;
  model.milling.cuttingLength = cnc.cuttingLength;
  std::string why;
  // The meshes of any earlier project are released before the base is replaced. A nonzero result
  // from ch_LoadData is a failure, with its reason in why.
  model.ReleaseMeshes();
  if (ch_LoadData(model.base, path, &why)) {
    error = "cannot read project '" + path + "': " + why;
    return 2;
  }
  // Range errors in the loaded fields are usage errors (2), like a damaged file, not build
  // failures.
  why = field_CheckRanges(&model.base, base_Fields());
  if (!why.empty()) {
    error = "project '" + path + "': " + why;
    return 2;
  }
  return 0;
}

bool BuildModel(CPrebenchModel& model, const std::string& path, std::string& error) {
  // As on opening in the window: record into the form, form back through the input rules.
  PREBENCH_INPUT input = model.SetData(true);
  // Anything but a full rebuild counts as a failure.
  if (model.InputChanged(&input) != MODEL_REBUILD::Rebuilt) {
    error = "cannot build the prebench model of '" + path +
            "' (prebench diameter below 300 mm or invalid values)";
    return false;
  }
  return true;
}

void Widen(CVec3& lo, CVec3& hi, const CVec3& a, const CVec3& b) {
  vec_WidenBox(lo, hi, a);
  vec_WidenBox(lo, hi, b);
}

}  // namespace

bool render_IsCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--render") == 0) return true;
  return false;
}

int render_Main(int argc, char** argv) {
  OPTIONS o;
  if (const int rc = Parse(argc, argv, o)) return rc;
  if (o.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The command line's refusals, before any work: the project or theme itself, a pipe, a
  // folder, a read-only file, an existing picture without --force, a missing folder.
  if (const std::string why = div_WhyNotOutput(o.output, {o.project, o.theme}, o.force);
      !why.empty())
    return Usage(why);

  // Without an X display the offscreen platform draws (it needs no window system).
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt sees only the program name, so none of the command's options are taken as Qt options.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);

  // Static, so the front end installed for progress and interrupts outlives every return from this
  // function.
  static ConsoleFrontEnd console;
  console.InstallInterruptHandler();
  fe_Install(&console);
  div_SetStartAppFilePath(argv[0]);
  if (!o.appDir.empty()) div_SetAppFolder(o.appDir);
  if (const std::string why = div_AppFolderProblem(); !why.empty())
    return Usage(why + "; nothing was read or written");
  reg_Init();
  std::string error = AppFileProblem(div_GetAppFolderFileName(".SETTINGS"), "settings file");
  if (!error.empty()) return Usage(error);

  // The view as the program starts it: view file (or theme), shaded, orthographic.
  std::string why;
  // A theme that fails to load is reported at once. The view file's load result is not used;
  // AppFileProblem judges the file after the load.
  if (!o.theme.empty() && View_Load(o.theme, &why))
    return Usage("cannot read theme '" + o.theme + "': " + why);
  if (o.theme.empty()) {
    View_Load(View_FileName());
    error = AppFileProblem(View_FileName(), "view file");
    if (!error.empty()) return Usage(error);
  }
  // The start state comes first, then the command's overrides: orthographic, surfaces on unless
  // --no-surfaces, and grid and points only when asked.
  View_StartState(View);
  View.perspective = 0;
  View.renderMode = o.noSurfaces ? 0 : VIEW_RENDER_SURFACES;
  if (o.grid) View.showGrid = 1;
  if (o.points) View.showPathPoints = 1;

  auto model = std::make_unique<CPrebenchModel>();
  if (ReadProject(*model, o.project, error) != 0) return Usage(error);
  std::fprintf(stderr, "vornbase --render: building %s\n", o.project.c_str());
  if (!BuildModel(*model, o.project, error)) return Fail(error);

  CMillingResults results;
  std::unique_ptr<CTriangleMesh> simulation;
  CTriangleMesh* simulationPtr = nullptr;
  if (o.paths) {
    // A tool path that would not fit in memory is refused before it starts, as by the
    // command line's mill.
    error = mill_WorkTooLarge(model->base, cnc);
    if (!error.empty()) return Fail(error);
    std::fprintf(stderr, "vornbase --render: calculating the milling\n");
    if (mill_Calculate(results, model->base, model->base.scallops) || !results.HasPaths())
      return Fail("the tool path could not be calculated (or was aborted)");
  }
  if (o.simulation) {
    // A layered result has no main path, so --simulation is refused for it.
    if (results.mainPath.empty())
      return Fail("no main path to simulate (the part is milled in layers)");
    std::fprintf(stderr, "vornbase --render: simulating the milling\n");
    // simulation owns the mesh, and scene.simulation points at simulationPtr, so both must live
    // until Render.
    simulation.reset(
        simu_Simulate(results.mainPath, model->base, cnc, simu_ResolutionSetting(), 50));
    if (!simulation) return Fail("the simulation was aborted");
    simulationPtr = simulation.get();
  }

  VIEW_SCENE scene;
  scene.model = model.get();
  scene.results = &results;
  scene.simulation = &simulationPtr;

  // Frame everything drawn: the part (or its layer copies side by side) and the stock.
  const BASE& b = model->base;
  // The box starts at the model's bounds and grows by a square of half-width e around each copy.
  // For example, radius 200 gives e = 250.8 and copies 552.4 apart in Y; three layer copies have
  // centres at 0, 552.4 and 1104.8, so Y reaches 1355.6. Z runs from 0 to the higher of the
  // model's top and the block thickness.
  CVec3 lo = CVec3(b.min), hi = CVec3(b.max);
  const double e = b.radius + 50.8;
  const size_t copies = results.layerPaths.empty() ? 1 : results.layerPaths.size();
  for (size_t i = 0; i < copies; ++i) {
    const double y = static_cast<double>(i) * (2.0 * b.radius + 152.4);
    Widen(lo, hi, CVec3(-e, y - e, 0.0),
          CVec3(e, y + e, std::max(CVec3(b.max).z, b.blockThickness)));
  }
  if (simulationPtr) Widen(lo, hi, simulationPtr->bbMin, simulationPtr->bbMax);
  View_Along(View, o.direction);
  View_ZoomAll(View, lo, hi);

  OffscreenRenderer renderer;
  // The renderer is made only after all the model work, at the requested size.
  if (!renderer.Init(QSize(o.width, o.height), error)) return Fail(error);
  std::fprintf(stderr, "vornbase --render: drawing %d x %d with %s\n", o.width, o.height,
               renderer.GlVersion().c_str());
  const QImage image = renderer.Render(scene);
  if (image.isNull()) return Fail("the picture could not be read back");

  // Through the program's one writer: never a half-written picture, and the same refusals
  // as every other output.
  if (!pic_SavePng(image, o.output, error)) return Fail(error);
  // Only the written path goes to stdout; progress and errors go to stderr.
  std::printf("%s\n", o.output.c_str());
  fe_Install(nullptr);
  return 0;
}
