#pragma once

// Fills every service table of the libraries below the application with the
// subsystems that answer them, layer by layer. The process entry calls it
// once, before anything else starts; a second call changes nothing. Slots
// that no built subsystem answers keep their empty behaviour.
void WireServices();
