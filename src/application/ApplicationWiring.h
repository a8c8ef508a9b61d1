#pragma once

// Fills the slots of lower libraries that the application answers: the
// application object, its player wrapper, power handling, the current skin,
// the language information and the password manager. Fills only; safe to
// call again.
void WireApplication();
