#pragma once
// `vornbase --render PROJECT -o PNG ...`: the scene drawn into an offscreen buffer.
bool render_IsCommand(int argc, char** argv);
int render_Main(int argc, char** argv);
