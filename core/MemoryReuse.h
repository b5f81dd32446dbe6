#pragma once
// The calculations build and drop search structures and meshes of tens of megabytes one after
// another, from several threads. Left to its defaults, the C library gives threads heaps of
// their own and hands freed memory back to the system, so the next structure takes fresh pages
// while free ones lie elsewhere: the peak grows by a tenth and every page is faulted in again.
// Called once at start, before any thread runs.
void mem_KeepFreedBlocks();
