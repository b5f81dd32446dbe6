#include <string>

// Points the application folder at dir when given (replaced by the units module's override).
void cli_ApplyAppDir(const std::string& dir) { (void)dir; }
