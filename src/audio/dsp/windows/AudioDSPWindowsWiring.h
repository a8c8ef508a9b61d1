#pragma once

// Gives the DSP manager dialog the audio DSP manager.
void WireAudioDSPWindows();
