#pragma once

// Registers the tests' stand-in of the core script module, "vrin": log()
// and the LOG level constants, plus waitForMain(), which sends a message to
// the main thread and waits for its answer.
void RegisterVrinTestModule();
void UnregisterVrinTestModule();
