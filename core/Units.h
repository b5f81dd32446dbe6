#pragma once
// Display units, number entry and the per-user application folder.
// Every length inside the program is millimetres; only the user interface converts.
#include <string>

// Process-wide unit switch: true = millimetres, false = inches.
extern bool Metric;

// Length typed in display units -> millimetres.
double Units_2mm(double value);
double Units_2mm(const std::string& text);
// Millimetres -> display text (two decimals in mm, four in inches, no trailing zeros, '.').
std::string Units_curr(double mm);
// Millimetres -> display units rounded to three (mm) or five (inch) decimals.
double Units_currHiRes(double mm);
// " [mm]" or " [\"]".
std::string Units_Suffix();

// Leading decimal number of a typed text; ',' counts as '.', no number gives 0.0.
double div_StrToFloat(const std::string& text);
// x rounded to |n| decimals, half away from zero.
double div_RoundToDigits(double x, int n);
// lo if v < lo, else min(v, hi).
double div_Clamp(double v, double lo, double hi);

// The per-user application folder: $XDG_DATA_HOME (else ~/.local/share) / VORN / base name,
// created when missing. Empty (after an "AppFolder Error: " message, once per problem) when
// it cannot be made or is no folder.
std::string div_GetAppFolder();
// Why the application folder cannot be used (created when missing), without a message; an
// empty string when it can.
std::string div_AppFolderProblem();
// Folder + '/' + base name + ext (ext includes its dot, e.g. ".SETTINGS"); empty when the
// folder cannot be used, so that nothing is read from or written to another folder.
std::string div_GetAppFolderFileName(const std::string& ext);
// Folder part of the path the executable was started by, with its trailing '/'; empty when
// that path names no folder.
std::string div_GetStartAppFilePath();

// The start path (argv[0]); sets the base name to its file name cut before its last '.'.
void div_SetStartAppFilePath(const std::string& argv0);
// Overrides the base name that names the program's own files; empty returns to the one
// taken from the start path.
void div_SetAppBaseName(const std::string& baseName);
std::string div_GetAppBaseName();
// Points the application folder at dir (created when missing); empty restores the default.
void div_SetAppFolder(const std::string& dir);
