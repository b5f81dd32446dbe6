#pragma once
// Size of a milling calculation before it starts, so work that cannot fit in memory is
// refused with a message instead of dying half-way.
#include <cstdint>
#include <string>

struct BASE;
struct PARM;

// Rough bytes the tool path of the record needs with the tool (spiral samples, their
// compensated copies and the layer copies).
uint64_t mill_EstimateBytes(const BASE& b, const PARM& tool);
// The memory a calculation may use: most of the physical memory, or less when the process
// has a limit (RLIMIT_AS, RLIMIT_DATA).
uint64_t mill_MemoryBudget();
// Why the calculation would not fit (the estimate, the budget and what to change), or an
// empty string when it fits.
std::string mill_WorkTooLarge(const BASE& b, const PARM& tool);
