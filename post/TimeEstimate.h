#pragma once
// Run-time estimate of a G-code program from its own moves. Feed moves run at their
// programmed feed, rapids at the machine's rapid rate (which also caps every feed); each
// move speeds up and slows down with the machine's acceleration (trapezoidal speed profile),
// and the speed through the point between two moves is limited by the angle between them:
// the slower move's speed times the cosine of the angle, so a straight continuation keeps its
// speed and a right angle or sharper comes to a stop. The machine starts and ends at rest.
// Arcs (G2/G3 with I J, helical when Z changes) run along their length, their corners taken
// along the tangents at their ends; like the lines of a curve, they run at their feed
// whatever their radius, so a curve takes the same time written either way. A machine that takes at
// most so many blocks a second spends at least one block period on every move: what a move lacks of
// it is time spent starving.
//
// What the estimate leaves out: a move on an axis whose position is not known yet (before
// the first coordinate on it, or after a G28/G30/G53 move in machine coordinates) counts no
// length on that axis; an arc in the radius form (R) counts as its chord; spindle and tool
// changes take no time; a dwell (G4 P seconds) adds its time.
#include <string>

struct MACHINE_MOTION {
  double rapidRate = 10000.0;   // mm/min, the fastest the machine moves
  double acceleration = 500.0;  // mm/s², along the path
  double maxBlockRate = 0.0;    // blocks a second the machine takes; 0: no limit
};

// Settings keys of the two machine values (the defaults above stand for a missing, zero,
// negative or non-finite value).
inline constexpr const char* kRegRapidRate = "Machine.RapidRate";
inline constexpr const char* kRegAcceleration = "Machine.Acceleration";
// Blocks a second (0, the default, or an unusable value: no limit).
inline constexpr const char* kRegMaxBlockRate = "Machine.MaxBlockRate";

// The machines the estimate describes: a rapid rate of 1 mm/min to 1000 m/min and an
// acceleration of 1 mm/s² to 100 m/s². Outside these the motion formulas overflow or give
// a time that means nothing (negative, infinite).
inline constexpr double kRapidRateMin = 1.0, kRapidRateMax = 1e6;        // mm/min
inline constexpr double kAccelerationMin = 1.0, kAccelerationMax = 1e5;  // mm/s²
// Block rates from 1 to 100,000 a second; 0 means no limit.
inline constexpr double kBlockRateMin = 1.0, kBlockRateMax = 1e5;

// The machine values from the settings store (a value outside its range gives the default).
MACHINE_MOTION te_MachineMotion();
// The first machine setting outside its range, as "setting NAME = VALUE is outside LO..HI
// UNIT", or an empty string.
std::string te_SettingsProblem();

struct TIME_ESTIMATE {
  bool ok = false;            // false: the file could not be read
  double seconds = 0.0;       // estimated run time
  double plainSeconds = 0.0;  // the same moves at full programmed speed, no acceleration
  double feedLength = 0.0;    // mm of feed moves
  double rapidLength = 0.0;   // mm of rapid moves
  int moves = 0;              // moves of non-zero length
  int arcs = 0;               // of them arcs
  // Time the machine waits for blocks it cannot take fast enough (part of `seconds`).
  double starvedSeconds = 0.0;
  int starvedMoves = 0;  // moves shorter than one block period
};

// Estimates a program given as text.
TIME_ESTIMATE te_Estimate(const std::string& gcode, const MACHINE_MOTION& machine);
// Estimates a G-code file; ok is false when it cannot be read.
TIME_ESTIMATE te_EstimateFile(const std::string& path, const MACHINE_MOTION& machine);

// "1:02:03" (hours, minutes, seconds, rounded to the nearest second).
std::string te_FormatDuration(double seconds);
// One line for the user: "estimated machining time 0:12:34 (rapid 10000 mm/min,
// acceleration 500 mm/s²)", or "machining time not estimated: cannot read the file". With a
// block rate the parentheses name it, and a file that needs more blocks than the machine
// takes says so: "...; more blocks than the machine takes: starving 12% of the time".
std::string te_Describe(const TIME_ESTIMATE& estimate, const MACHINE_MOTION& machine);
