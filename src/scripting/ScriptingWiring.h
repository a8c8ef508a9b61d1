#pragma once

// Fills the slots of lower libraries that the script invocation manager
// answers: starting, stopping and asking after scripts. Creates nothing; may
// be called again and leaves the same tables.
void WireScripting();
