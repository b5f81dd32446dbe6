#pragma once
// Where Help finds the manual: beside the program in a build tree, in the documentation
// folder of an installed program.
#include <string>

inline constexpr const char* kManualFileName = "HelpOnVORNBase.pdf";

// The folder to open the manual from, for a program that runs from programFolder: the
// first of the program's folder and the installed documentation folder that holds the
// manual; when neither does, the documentation folder if it exists (an installed program
// whose manual was left out), else the program's folder.
std::string help_ManualFolder(const std::string& programFolder);
