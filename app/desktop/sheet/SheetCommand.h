#pragma once
// `vornbase --sheet PROJECT.PRE -o SHEET.pdf ...`: the printable setup sheet of a project,
// made without a window. With --stdin one process makes many sheets, one job per input line
// (the job's arguments separated by tabs), answering each with one line on stdout:
// "0<TAB>SHEET.pdf" when written, else the exit code, a tab and the reason. Its first line,
// "ready", says it has started and can take jobs.
bool sheet_IsCommand(int argc, char** argv);
int sheet_Main(int argc, char** argv);
