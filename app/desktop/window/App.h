#pragma once
// Process start of the desktop program: application, windows, message loop.
#include <QString>

int app_Run(int argc, char** argv);

// The application title: "VORN Base" from process start, with the version once the main
// window is created.
QString app_Title();
void app_SetTitle(const QString& title);
// "VORN Base v2.8.8".
QString app_TitleWithVersion();
