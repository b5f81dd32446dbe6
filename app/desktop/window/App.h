#pragma once
// Process start of the desktop program: application, windows, message loop.
int app_Run(int argc, char** argv);
