#pragma once
// The machine files shipped with the program (LinuxCNC, GRBL, ...), for a front end that
// lets the user pick one: installed in <prefix>/share/vornbase/machines, built in
// <build>/machines beside <build>/bin.
#include <string>
#include <vector>

struct SHIPPED_MACHINE {
  std::string name;  // the file name without .MAC, e.g. "LinuxCNC"
  std::string path;
};

// The shipped machine files found for a program in `programDir` (the folder of the running
// executable), sorted by name; empty when there are none.
std::vector<SHIPPED_MACHINE> mac_ShippedMachines(const std::string& programDir);

// Replaces the header and tail of `mac` by those of a machine file (whole record, version 2).
// true = failed (mac unchanged), with the reason in *error.
bool mac_UseMachineFile(const std::string& path, std::string* error);
