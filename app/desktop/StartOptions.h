#pragma once
// What `vornbase` answers before the window toolkit starts: --help and --version need no
// display, and a session without one gets a message instead of the toolkit's abort.
#include <optional>
#include <ostream>

// The exit code when the process is done before any window (help, version, no display);
// empty when the main window should start.
std::optional<int> start_AnswerWithoutWindow(int argc, char** argv, std::ostream& out,
                                             std::ostream& err);
