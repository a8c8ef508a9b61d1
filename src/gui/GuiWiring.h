#pragma once

// Fills the slots of lower libraries that the GUI engine core answers: the
// application's string table, the graphic-context link of the GUI records and
// the window procedure's full-screen toggle. Fills only; safe to call again.
void WireGui();
