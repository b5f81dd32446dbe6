#pragma once
// The block of the prebench: top (benching) surface, side wall and bottom.

struct BASE;

// Largest number of segments around the prebench circle. A radius beyond any real prebench
// (kilometres) would otherwise ask for millions of faces.
constexpr int B_MAX_SEGMENTS = 20000;

// Segments around a circle of radius R for the chord tolerance; 0 when undefined or below 1.
int b_SegmentCount(double R, double tolerance);

// Rim level of the top surface in the record's coordinates (outlet pipe axis at z = 0).
double b_RimLevel(const BASE& base);

// Replaces `surface` and `cylinder`. True (after the message "Unknown Base Type", with
// `cylinder` left null) for an unknown top shape.
bool b_MakeBase(BASE& base, double tolerance);
