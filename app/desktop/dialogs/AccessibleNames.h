#pragma once
// Every control of a window gets the words of its label as accessible name, so screen
// readers (and tests) find "Prebench diameter [mm]" rather than an anonymous edit.
class QWidget;

// Names the controls below `root` after their labels: a button after its text, an input
// after the label of its form row, or after the row and column headers of its grid (row
// header first, "Inlet 3 Drop [mm]"), or after the label or button just before it in a box
// row.
// Runs again after labels change (unit switch).
void dlg_NameControls(QWidget* root);
