#pragma once

// The slots of lower libraries that the GUI engine core answers: the
// graphic-context link of the GUI records and the window procedure's
// full-screen toggle.
void WireGui();
