#pragma once
// Every settings key the program uses, with the value a missing key stands for.
#include <string>

namespace regkey {

inline constexpr const char* BaseDir = "BaseDir";        // string: folder of project files
inline constexpr const char* StlDir = "StlDir";          // string: folder of exported STL files
inline constexpr const char* PpDir = "PpDir";            // string: folder of G-code files
inline constexpr const char* PpExt = "PpExt";            // string: G-code file extension
inline constexpr const char* Metric = "Metric";          // flag: true = mm, false = inches
inline constexpr const char* CncParmDir = "CncParmDir";  // string: folder of tool files
inline constexpr const char* UseTask = "UseTask";        // int: worker threads
inline constexpr const char* SimulationRes = "Simulation.res";  // double: grid resolution, mm
inline constexpr const char* ScallopsU = "Scallops.U";  // double: custom scallop size along, mm
inline constexpr const char* ScallopsV = "Scallops.V";  // double: custom scallop size across, mm
inline constexpr const char* TrimEdges = "Triangulate.TrimEdges";  // flag
inline constexpr const char* Robust = "Triangulation.Robust";      // flag
// double: mm within which cutting moves are written as arcs; 0 (the default) = lines only.
inline constexpr const char* ArcTolerance = "Machine.ArcTolerance";

// "CustomColorA" .. "CustomColorP": the colour dialog's 16 custom colours.
inline constexpr int CustomColorCount = 16;
inline std::string CustomColor(int i) { return std::string("CustomColor") + char('A' + i); }
// Its default: "Color", the same letter, "=808022".
inline std::string CustomColorDefault(int i) {
  return std::string("Color") + char('A' + i) + "=808022";
}

// "File1" .. "File25": recent project files, most recent first (default empty).
inline constexpr int FileCount = 25;
inline std::string File(int n) { return "File" + std::to_string(n); }

}  // namespace regkey

namespace regdef {

// Folder defaults are relative to the user's home folder (the desktop anchors them there).
inline constexpr const char* BaseDir = "VORN/Sample Files";
inline constexpr const char* StlDir = "VORN";
inline constexpr const char* PpDir = "VORN/Post Processed Files";
inline constexpr const char* CncParmDir = "VORN/Tool Library";
inline constexpr const char* PpExt = "NC";
inline constexpr bool Metric = false;
inline constexpr double SimulationRes = 5.08;
// "Scallops.U"/"Scallops.V" default to 14 and 7 times the active tool radius.
inline constexpr double ScallopsUPerToolRadius = 14.0;
inline constexpr double ScallopsVPerToolRadius = 7.0;
inline constexpr bool TrimEdges = true;
inline constexpr bool Robust = false;
// "UseTask" defaults to twice the processor count (see reg_DefaultUseTask).

}  // namespace regdef

// Twice the number of processors the system reports (at least 2).
int reg_DefaultUseTask();
