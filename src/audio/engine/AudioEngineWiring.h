#pragma once

// Fills the slots the audio sinks call up into the engine.
void WireAudioEngine();
