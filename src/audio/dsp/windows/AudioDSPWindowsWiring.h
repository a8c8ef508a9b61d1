#pragma once

// Gives the DSP dialogs the audio DSP manager.
void WireAudioDSPWindows();
