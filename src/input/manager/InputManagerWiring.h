#pragma once

// The slots of lower libraries that the input manager and its touch
// handling answer.
void WireInputManager();
