#pragma once

// Creates the script invocation manager and the Python engine manager and
// registers the script commands. The process entry calls it once, before
// the application starts.
void StartScripting();
