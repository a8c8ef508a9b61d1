#pragma once

// Registers the creators of the add-on kinds of this library with the
// process-wide add-on manager and fills the slots they answer. Fills only; a
// second call leaves the same tables.
void WireAddonKinds();
