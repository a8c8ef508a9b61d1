#pragma once

// The database manager creates the "ADSP" database through this library;
// the engine's resample stage reaches the DSP manager's stream chains.
void WireAudioDSP();
