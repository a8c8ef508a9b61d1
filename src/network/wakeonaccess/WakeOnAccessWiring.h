#pragma once

// Fills the file factories', the MySQL connection's and the sources file's
// wake-on-access slots. Fills only; safe to call again.
void WireWakeOnAccess();
