#pragma once
// The calculations build and drop search structures and meshes of tens of megabytes one after
// another. Left to its defaults, the C library hands each such block back to the system when
// it is freed and asks for fresh, zeroed pages for the next: on a virtual machine that costs as
// much as the building itself. Called once at start, before any thread runs.
void mem_KeepFreedBlocks();
