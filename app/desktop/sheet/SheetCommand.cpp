/*
 * Runs the windowless setup-sheet command. Options are parsed into a JOB, then SHEET_MAKER::Make
 * checks it, loads tool, machine and units into the globals cnc, mac and Metric, builds and mills
 * the model, gathers or writes the G-code, optionally writes an STL, checks each program, renders
 * the part and the junction sketch offscreen and writes the PDF through div_WriteFileAtomic. Each
 * step returns an OUTCOME whose nonzero code stops the job: 2 for bad usage or input, 1 for a
 * failed build, drawing or write. With --stdin one SHEET_MAKER serves every input line, so its
 * renderer is made once and reused, while the settings are loaded again for each job.
 */
#include "app/desktop/sheet/SheetCommand.h"

#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop/sheet/SheetContent.h"
#include "app/desktop/sheet/SheetPage.h"
#include "app/desktop/view/JunctionSketch.h"
#include "app/desktop/view/OffscreenRender.h"
#include "app/desktop/view/RenderCommand.h"
#include "cam/Cnc.h"
#include "cam/CncFields.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "cam/WorkEstimate.h"
#include "core/FileIO.h"
#include "core/FrontEnd.h"
#include "core/RecordFields.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "export/ExportPrebench.h"
#include "export/Stl.h"
#include "model/BaseFields.h"
#include "model/PrebenchModel.h"
#include "post/Mac.h"
#include "post/MacFields.h"
#include "post/PostProcessor.h"
#include "verify/Verify.h"

namespace {

// Printed to stdout for --help; the exit codes it names are those of Usage (2) and Failed (1).
const char* kUsage =
    "Usage: vornbase --sheet PROJECT.PRE -o SHEET.pdf [--tool FILE.CNC] [--machine FILE.MAC]\n"
    "                [--gcode FILE.NC]... [--metric|--imperial] [--appdir DIR] [--force]\n"
    "                [--no-check]\n"
    "       vornbase --sheet --stdin [--appdir DIR]\n"
    "\n"
    "Writes the setup sheet of a prebench project as one A4 page (PDF) without opening a\n"
    "window: the part with its tool paths and the junction sketch, the prebench in numbers,\n"
    "the block and its layers, the tool and milling values, the machine file, each G-code\n"
    "file with its line count and estimated machining time, and the program check of each\n"
    "(as 'vornbase-cli verify' makes it).\n"
    "\n"
    "  -o, --output SHEET.pdf  the sheet (PDF)\n"
    "  --tool FILE.CNC         milling parameters (default: the default tool file)\n"
    "  --machine FILE.MAC      machine header and tail (default: the machine file)\n"
    "  --gcode FILE.NC         a G-code file of the project to list, in order (repeat the\n"
    "                          option for each layer file); without it the sheet lists the\n"
    "                          files 'vornbase-cli mill' would write beside the project\n"
    "  --metric, --imperial    units of the sheet and of the G-code (default: the Metric setting)\n"
    "  --appdir DIR            the application folder (default tool file, settings)\n"
    "  --force                 replace an existing sheet\n"
    "  --no-check              leave out the program check of the G-code (it takes about as\n"
    "                          long as the milling)\n"
    "  --write-gcode OUT.NC    also write the G-code as 'vornbase-cli mill PROJECT -o OUT.NC'\n"
    "                          does, and list those files\n"
    "  --write-stl OUT.STL     also write the model as 'vornbase-cli stl PROJECT -o OUT.STL'\n"
    "                          does\n"
    "  --stdin                 make one sheet for each line read from stdin: the options above\n"
    "                          for one sheet, separated by tabs; one answer line per job on\n"
    "                          stdout, '0<TAB>SHEET.pdf' or the exit code, a tab and the reason\n"
    "\n"
    "Progress goes to stderr. Exit code 0 when the sheet was written, 1 when the project could\n"
    "not be milled or drawn or the sheet not written, 2 on bad usage or an unusable input.\n"
    "A sheet is written whole or not at all.\n";

// Pixel size of the offscreen part picture and of the square sketch image; the page scales both to
// fit their boxes.
constexpr int kPictureWidth = 1200, kPictureHeight = 1000;
constexpr int kSketchSize = 900;

// One sheet's options; an empty string means the option was not given.
struct JOB {
  std::string project, output, tool, machine, writeGcode, writeStl;
  std::vector<std::string> gcode;
  int units = -1;  // -1 the setting, 0 imperial, 1 metric
  bool force = false;
  bool noCheck = false;
};

// Code 0 is success, and then the message is the written sheet's path.
struct OUTCOME {
  int code = 0;
  std::string message;  // the reason, or the written sheet
};

OUTCOME Usage(const std::string& text) { return {2, text}; }
OUTCOME Failed(const std::string& text) { return {1, text}; }

// Options of one sheet; `appDir`, `help` and `stdinJobs` only on the command line itself.
OUTCOME Parse(const std::vector<std::string>& args, JOB& job, std::string* appDir, bool* help,
              bool* stdinJobs) {
  // Arguments are read in order; for the repeated --gcode every value is kept, for the other value
  // options the last one given wins.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool takesValue = a == "-o" || a == "--output" || a == "--tool" || a == "--machine" ||
                            a == "--gcode" || a == "--appdir" || a == "--write-gcode" ||
                            a == "--write-stl";
    // Checked before any branch reads args[++i], so a value option at the end never reads past the
    // list.
    if (takesValue && i + 1 >= args.size()) return Usage(a + " needs a value");
    // When help, stdinJobs or appDir is null, as for a stdin job line, --help, --stdin and
    // --appdir match no branch here and fall to the unknown-option error, since they start with
    // '-'.
    if ((a == "--help" || a == "-h") && help) {
      *help = true;
    } else if (a == "--stdin" && stdinJobs) {
      *stdinJobs = true;
    } else if (a == "--appdir" && appDir) {
      *appDir = args[++i];
    } else if (a == "-o" || a == "--output") {
      job.output = args[++i];
    } else if (a == "--tool") {
      job.tool = args[++i];
    } else if (a == "--machine") {
      job.machine = args[++i];
    } else if (a == "--gcode") {
      job.gcode.push_back(args[++i]);
    } else if (a == "--write-gcode") {
      job.writeGcode = args[++i];
    } else if (a == "--write-stl") {
      job.writeStl = args[++i];
    } else if (a == "--metric" || a == "--imperial") {
      // Of --metric and --imperial, the last one given wins.
      job.units = a == "--metric" ? 1 : 0;
    } else if (a == "--force") {
      job.force = true;
    } else if (a == "--no-check") {
      job.noCheck = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option '" + a + "' (see 'vornbase --sheet --help')");
    } else if (job.project.empty()) {
      job.project = a;
    } else {
      return Usage("more than one project file given");
    }
  }
  // Required fields are not checked here; CheckJob does that.
  return {};
}

// Runs first in Make, so these usage errors come before anything is loaded or milled.
OUTCOME CheckJob(const JOB& job) {
  if (job.project.empty()) return Usage("no project file given (see 'vornbase --sheet --help')");
  if (job.output.empty()) return Usage("no output sheet given (-o SHEET.pdf)");
  if (!job.gcode.empty() && !job.writeGcode.empty())
    return Usage("--gcode lists existing files; --write-gcode writes them: give one of them");
  if (!job.force && QFileInfo::exists(QString::fromStdString(job.output)))
    return Usage("'" + job.output + "' exists; use --force to replace it");
  const std::string why = div_WhyNotWritable(job.output);
  if (!why.empty()) return Usage("cannot write '" + job.output + "': " + why);
  // The output folder must already exist; nothing here creates it.
  const QFileInfo outInfo(QString::fromStdString(job.output));
  if (!outInfo.absoluteDir().exists())
    return Usage("output folder '" + outInfo.absolutePath().toStdString() + "' does not exist");
  return {};
}

// Tool, machine and units of the job, as `vornbase-cli mill` takes them.
OUTCOME LoadSettings(const JOB& job) {
  // Set on every job, so a stdin job never inherits the previous job's units.
  Metric = job.units < 0 ? reg_Get(regkey::Metric, regdef::Metric) : job.units == 1;
  if (!job.tool.empty()) {
    // A nonzero return from LoadCncParm is a failure.
    if (cnc.LoadCncParm(job.tool)) return Usage("cannot load tool file '" + job.tool + "'");
  } else {
    cnc.LoadCncParmDefaults();
  }
  // Whether they come from a file or the defaults, the tool values are range-checked through cnc's
  // PARM part; a non-empty message names the problem.
  const std::string why = field_CheckRanges(&static_cast<PARM&>(cnc), cnc_Fields());
  if (!why.empty()) return Usage("tool file: " + why);
  if (!job.machine.empty()) {
    std::string error;
    if (mac_ReadFile(job.machine, mac, &error)) return Usage(error);
  } else {
    mac_Load();
  }
  return {};
}

// Reads cnc, so LoadSettings must have run before it.
OUTCOME BuildAndMill(const JOB& job, CPrebenchModel& model, CMillingResults& results) {
  // A nonzero return from b_OpenBase means the project could not be opened.
  if (b_OpenBase(model.base, job.project))
    return Usage("cannot open project file '" + job.project + "' (not a prebench project)");
  const std::string why = field_CheckRanges(&model.base, base_Fields());
  if (!why.empty()) return Usage("project '" + job.project + "': " + why);
  model.milling.stepOver = cnc.stepOver;
  model.milling.toolRadius = cnc.toolRadius;
  model.milling.cuttingLength = cnc.cuttingLength;
  // As the milling command does, so that the sheet shows the paths of its G-code.
  if (model.base.blockThickness > cnc.cuttingLength) model.base.blockThickness = cnc.cuttingLength;
  // The record through the form's input rules, as every command builds it.
  PREBENCH_INPUT input = model.SetData(true);
  // Any result other than a full rebuild is a failure (code 1), not a usage error.
  if (model.InputChanged(&input) != MODEL_REBUILD::Rebuilt)
    return Failed("cannot build the prebench model of '" + job.project +
                  "' (prebench diameter below 300 mm or invalid values)");
  const std::string tooLarge = mill_WorkTooLarge(model.base, cnc);
  if (!tooLarge.empty()) return Failed(tooLarge);
  // A calculation that reports failure and one that yields no paths end the same way.
  if (mill_Calculate(results, model.base, model.base.scallops) || !results.HasPaths())
    return Failed("the tool path calculation failed or was cancelled");
  return {};
}

// The G-code files the sheet lists: those given; those written as asked; else the ones the
// milling command would write beside the project, written to a temporary folder to be
// counted and timed.
OUTCOME Programs(const JOB& job, const CMillingResults& results, const BASE& b,
                 std::unique_ptr<QTemporaryDir>& temp, std::vector<SHEET_PROGRAM>& programs) {
  // Files given with --gcode are only read, never written; an unreadable one is a usage error.
  if (!job.gcode.empty()) {
    programs = sheet_ReadPrograms(job.gcode);
    for (const SHEET_PROGRAM& p : programs)
      if (!p.readable) return Usage("cannot read G-code file '" + p.file + "'");
    return {};
  }
  // With --write-gcode the files are named from its base name; without it, from the project's name
  // inside a temporary folder.
  std::string baseName = pp_BaseName(job.writeGcode);
  if (job.writeGcode.empty()) {
    // The folder lives in the caller's `temp`, so the files stay until Make returns, and
    // QTemporaryDir removes it on destruction.
    temp = std::make_unique<QTemporaryDir>();
    if (!temp->isValid()) return Failed("cannot make a temporary folder for the G-code");
    baseName = temp->path().toStdString() + "/" +
               QFileInfo(QString::fromStdString(job.project)).completeBaseName().toStdString();
  }
  // As the milling command: a program that would rapid through the block is never written.
  const PP_OUTCOME out = pp_PostProcess(results, b, baseName, true, verify_PostCheck(b));
  // Fails when any file failed or none was written; out.error gives the reason when it is set.
  if (out.failed != 0 || out.written.empty())
    return Failed(out.error.empty() ? "the G-code could not be written" : out.error);
  // The listed programs are the files actually written, in the order the post processor returns
  // them.
  programs = sheet_ReadPrograms(out.written);
  return {};
}

// The model as the STL command builds it (the form's input rules applied on opening).
OUTCOME WriteStl(const JOB& job) {
  // A fresh model opened from the project, not the one BuildAndMill changed, so the block
  // thickness capped there does not carry into the STL.
  auto model = std::make_unique<CPrebenchModel>();
  model->milling.stepOver = cnc.stepOver;
  model->milling.toolRadius = cnc.toolRadius;
  model->milling.cuttingLength = cnc.cuttingLength;
  if (model->Open(job.project)) return Usage("cannot read project '" + job.project + "'");
  PREBENCH_INPUT input = model->SetData(true);
  if (model->InputChanged(&input) != MODEL_REBUILD::Rebuilt)
    return Failed("cannot build the prebench model of '" + job.project + "'");
  // A nonzero return is a failure; StlBinary_LastError supplies the reason when one was recorded.
  if (ExportPrebench(model->base, job.writeStl)) {
    const std::string& reason = StlBinary_LastError();
    return Failed(reason.empty() ? "cannot write '" + job.writeStl + "'" : reason);
  }
  return {};
}

// The program check of each listed file against the part its block holds, as `vornbase-cli
// verify` makes it: a program for the operator is one the machine can run safely.
std::vector<SHEET_ROW> ProgramCheck(const BASE& b, const std::vector<SHEET_PROGRAM>& programs) {
  std::vector<SHEET_ROW> rows;
  // The thickness milled from one block: with a block of 50 and a cutting length of 30, T is 30.
  const double T = std::min(b.blockThickness, cnc.cuttingLength);
  // Layered when the part is taller than T, and always for a channel; file i is then checked
  // against layer span i.
  const bool layered = b.max.z - T > 0.0 || b.type == BT_Channel;
  const auto spans = mill_LayerSpans(b.max.z, T);
  const std::vector<VERIFY_TRI> whole = verify_PartTriangles(b);
  for (size_t i = 0; i < programs.size(); ++i) {
    const std::string name =
        QFileInfo(QString::fromStdString(programs[i].file)).fileName().toStdString();
    std::ifstream in(programs[i].file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    GC_PROGRAM program;
    std::string error;
    // A file that cannot be read or parsed gets a "not checked" row and the loop goes on, so one
    // bad file does not keep the others from being checked.
    if (!in || !gc_ReadProgram(text.str(), program, error)) {
      rows.push_back({name, "not checked: " + (error.empty() ? "cannot read it" : error)});
      continue;
    }
    // Files beyond the last span have no layer to be checked against.
    if (layered && i >= spans.size()) {
      rows.push_back({name, "not checked: more files than the project has layers"});
      continue;
    }
    // The stock top is the span's height for a layer, else T; a block thickness recorded in the
    // program itself (not NaN) takes precedence. A span from 20 to 45 gives 25.
    double top = layered ? spans[i].second - spans[i].first : T;
    if (!std::isnan(program.blockThickness)) top = program.blockThickness;
    const std::vector<VERIFY_TRI> part =
        layered ? verify_SlabTriangles(whole, spans[i].first, spans[i].second) : whole;
    VERIFY_SETUP setup = verify_Setup(b, top);
    // At least one worker, even when hardware_concurrency reports 0.
    setup.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const VERIFY_REPORT report = verify_Program(program, part, setup);
    // A verdict row for the file, then each description line as an indented label-only row, which
    // the page draws as a line of text.
    rows.push_back({name, report.Safe(setup.tolerance) ? "safe" : "NOT SAFE"});
    for (const std::string& line : verify_Describe(report, setup.tolerance, Metric))
      rows.push_back({"    " + line, ""});
  }
  return rows;
}

// The machine file given, else the standard file if it exists, else a note that none is used.
std::string MachineFileText(const JOB& job) {
  if (!job.machine.empty()) return job.machine;
  const std::string path = mac_FileName();
  if (QFileInfo::exists(QString::fromStdString(path))) return path;
  return "none (the built-in header and tail)";
}

// Only the renderer outlives a Make call; model, results and programs are made fresh for each
// sheet.
class SHEET_MAKER {
 public:
  // The order matters: the job is checked before anything loads, settings load before the model is
  // milled, programs need the milling results, and the picture is drawn last.
  OUTCOME Make(const JOB& job) {
    if (OUTCOME o = CheckJob(job); o.code) return o;
    if (OUTCOME o = LoadSettings(job); o.code) return o;
    // The model and the results must outlive the scene below, which points at both.
    auto model = std::make_unique<CPrebenchModel>();
    CMillingResults results;
    if (OUTCOME o = BuildAndMill(job, *model, results); o.code) return o;
    std::vector<SHEET_PROGRAM> programs;
    std::unique_ptr<QTemporaryDir> temp;  // the programs made only to be listed and checked
    if (OUTCOME o = Programs(job, results, model->base, temp, programs); o.code) return o;
    if (!job.writeStl.empty())
      if (OUTCOME o = WriteStl(job); o.code) return o;

    SHEET_JOB info;
    info.projectName =
        QFileInfo(QString::fromStdString(job.project)).completeBaseName().toStdString();
    info.date = QDate::currentDate().toString(Qt::ISODate).toStdString();
    info.machineFile = MachineFileText(job);
    // Layer thicknesses only when milling produced layer paths; otherwise the sheet says one
    // block.
    if (!results.layerPaths.empty()) info.layerThickness = results.layerThickness;
    if (!job.noCheck) info.programCheck = ProgramCheck(model->base, programs);
    const SHEET_CONTENT content = sheet_Content(info, model->base, cnc, programs);

    std::string error;
    // The renderer is made on first need; after a failure renderer_ stays null, so the next sheet
    // tries again.
    if (!renderer_ && !StartRenderer(error)) return Failed(error);
    VIEW_SCENE scene;
    // The scene's simulation points at a null mesh pointer, so no simulated stock is drawn.
    CTriangleMesh* noSimulation = nullptr;
    scene.model = model.get();
    scene.results = &results;
    scene.simulation = &noSimulation;
    // The view is framed on this part before Render draws it.
    render_Frame(model->base, results, nullptr, VIEW_DIRECTION::Iso);
    const QImage part = renderer_->Render(scene);
    if (part.isNull()) return Failed("the picture of the part could not be drawn");
    QImage sketch(kSketchSize, kSketchSize, QImage::Format_RGB32);
    // A sketch that cannot be drawn becomes a null image, and the page then gives the part picture
    // the full width.
    if (!DrawCompass(sketch, model->base, Qt::white)) sketch = QImage();

    const QByteArray pdf = sheet_Pdf(content, part, sketch);
    if (pdf.isEmpty()) return Failed("the page could not be laid out");
    // A nonzero return means the write failed, with the reason in error.
    if (div_WriteFileAtomic(job.output, pdf.constData(), static_cast<size_t>(pdf.size()), &error))
      return Failed(error);
    return {0, job.output};
  }

  // Makes the drawing context ahead of the first sheet; a failure is reported by each sheet.
  void Prepare(std::string& error) {
    // The result is not checked here; Make reports the failure and tries again.
    if (!renderer_) StartRenderer(error);
  }

 private:
  // renderer_ is set only after Init succeeds, so a failed start leaves no half-made renderer
  // behind.
  bool StartRenderer(std::string& error) {
    auto renderer = std::make_unique<OffscreenRenderer>();
    if (!renderer->Init(QSize(kPictureWidth, kPictureHeight), error)) return false;
    renderer_ = std::move(renderer);
    return true;
  }
  std::unique_ptr<OffscreenRenderer> renderer_;
};

// Every tab splits, so empty fields stay: "P.PRE\t-o\tS.pdf" gives three words and "a\t\tb" gives
// a, an empty word, b.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    words.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return words;
}

// Answers stay on one line: a reason never holds a line break.
std::string OneLine(std::string text) {
  // Tabs are replaced as well, since a tab separates the code from the reason on the answer line.
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return text;
}

// Always returns 0; each job's result goes on its own answer line.
int RunStdinJobs(SHEET_MAKER& maker) {
  // Connected to the display and drawing set up: a starter of several makers waits for this
  // line before it starts the next, as a busy X server may refuse clients that connect at once.
  std::string error;
  maker.Prepare(error);
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    // Strips a trailing CR so CRLF lines parse like LF ones; blank lines get no answer.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    JOB job;
    // The null pointers keep --help, --stdin and --appdir from being accepted on a job line.
    OUTCOME o = Parse(SplitTabs(line), job, nullptr, nullptr, nullptr);
    if (o.code == 0) {
      try {
        o = maker.Make(job);
      } catch (const std::bad_alloc&) {
        o = Failed("not enough memory for this sheet");
      }
    }
    // endl flushes each answer, so a process reading the answers gets each one as soon as its job
    // ends.
    std::cout << o.code << "\t" << OneLine(o.message) << std::endl;
  }
  return 0;
}

}  // namespace

// Every argument is looked at, so --sheet may stand anywhere on the command line.
bool sheet_IsCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--sheet") == 0) return true;
  return false;
}

int sheet_Main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--sheet") != 0) args.emplace_back(argv[i]);
  JOB job;
  std::string appDir;
  bool help = false, stdinJobs = false;
  const OUTCOME parsed = Parse(args, job, &appDir, &help, &stdinJobs);
  // Usage is printed only when Parse reached --help before any error.
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (parsed.code) {
    std::fprintf(stderr, "vornbase --sheet: %s\n", parsed.message.c_str());
    return parsed.code;
  }
  // With --stdin the command line may not name a project or an output.
  if (stdinJobs && (!job.project.empty() || !job.output.empty()))
    return std::fprintf(stderr, "vornbase --sheet: --stdin takes the jobs from stdin only\n"), 2;

  render_ChoosePlatform();
  // Qt gets only the program name, so none of the sheet options reach QGuiApplication's own
  // argument handling.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QGuiApplication app(qtArgc, qtArgv);
  render_StartConsole(argv[0], appDir, stdinJobs);
  // The saved view settings are loaded, then overridden: perspective set to 0 and surface
  // rendering chosen, whatever was saved.
  View_Load(View_FileName());
  View_StartState(View);
  View.perspective = 0;
  View.renderMode = VIEW_RENDER_SURFACES;
  // A printed page: the part on white paper, not on the screen's background colour.
  for (int i = 0; i < 4; ++i) View.backgroundColor[i] = 1.0;

  SHEET_MAKER maker;
  int rc = 0;
  if (stdinJobs) {
    rc = RunStdinJobs(maker);
  } else {
    std::fprintf(stderr, "vornbase --sheet: making the sheet of %s\n", job.project.c_str());
    const OUTCOME o = maker.Make(job);
    if (o.code)
      std::fprintf(stderr, "vornbase --sheet: %s\n", o.message.c_str());
    else
      std::printf("%s\n", job.output.c_str());
    rc = o.code;
  }
  fe_Install(nullptr);
  return rc;
}
