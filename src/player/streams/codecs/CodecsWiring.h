#pragma once

// Fills the slots of lower libraries that the video decoders answer: the
// settings' codec-option condition. Fills only; safe to call again.
void WireCodecs();
