#pragma once

// Fills the slots below this library that the add-on type table and the
// version order answer. Creates nothing; may run many times.
void WireAddons();
