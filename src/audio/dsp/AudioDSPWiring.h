#pragma once

// The database manager creates the "ADSP" database through this library.
void WireAudioDSP();
