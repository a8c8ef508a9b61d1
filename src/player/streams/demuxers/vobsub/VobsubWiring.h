#pragma once

// Fills the demux player's VobSub slot.
void WireVobsub();
