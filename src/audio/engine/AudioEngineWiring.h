#pragma once

// Fills the slots the audio sinks and the settings conditions call up into
// the engine.
void WireAudioEngine();
