#pragma once
// Placement matrix (16 doubles, OpenGL column-major) and the small dense solver of the
// curve-fitting code.

// Sets m to the identity.
void mat_Identity(double* m);
// Maps (x, y, z) through the placement matrix m.
void mat_Transform(const double* m, double x, double y, double z, double* out);
// Pre-multiplies m by a rotation of `angle` degrees about the unit axis (ax, ay, az)
// through the origin; the axis is not normalised.
void mat_Rotate(double angle, double ax, double ay, double az, double* m);

// Gauss elimination without pivoting on the augmented n x n system in a (n <= 10).
// Destroys a; returns false on success, true when the system is found singular.
bool mat_solve(double (&a)[10][11], int n, double* x);
// The same for m right-hand sides in columns n .. n + m - 1 (n + m <= 11); x receives m
// solutions of n values one after the other. Each column gets the very operations it would
// get alone, so every solution is bit for bit that of mat_solve.
bool mat_solveColumns(double (&a)[10][11], int n, int m, double* x);
// The same on the module-level system array that the curvature code fills first.
bool mat_solve(int n, double* x);
double (&mat_SolverSystem())[10][11];
