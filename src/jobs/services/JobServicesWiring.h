#pragma once

// Fills the system information's network questions from the network object.
// Fills only; safe to call again.
void WireJobServices();
