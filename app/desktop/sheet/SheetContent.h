#pragma once
// What the printed setup sheet says about one job, as labelled rows in titled sections; the
// page layout (SheetPage) only places them. Lengths are in the display units (Metric).
#include <string>
#include <vector>

struct BASE;
struct PARM;

struct SHEET_ROW {
  std::string label;
  std::string value;
};

struct SHEET_SECTION {
  std::string title;
  std::vector<std::string> columns;  // a table's column heads; empty for label/value rows
  std::vector<std::vector<std::string>> cells;
  bool machining = false;  // about the milling rather than the part (the page's right column)
};

// One G-code file of the job as the machine operator gets it.
struct SHEET_PROGRAM {
  std::string file;  // the path; the sheet shows the file name
  bool readable = false;
  long lines = 0;
  double seconds = 0.0;  // estimated machining time
};

struct SHEET_CONTENT {
  std::string title;     // the project's name
  std::string subtitle;  // date and program version
  std::vector<SHEET_SECTION> sections;
};

// Line count and machining-time estimate of each file (settings give the machine's speed).
std::vector<SHEET_PROGRAM> sheet_ReadPrograms(const std::vector<std::string>& files);

struct SHEET_JOB {
  std::string projectName;
  std::string date;  // "2026-12-13"
  std::string machineFile;
  std::vector<double> layerThickness;  // empty: the part is milled from one block
  // The program check of each G-code file (rapids through material, deepest cut, cuts into
  // the part, stock left): per file a row with its verdict, then rows with a label only (a
  // line of text); empty: the check was not made.
  std::vector<SHEET_ROW> programCheck;
};

SHEET_CONTENT sheet_Content(const SHEET_JOB& job, const BASE& b, const PARM& tool,
                            const std::vector<SHEET_PROGRAM>& programs);
