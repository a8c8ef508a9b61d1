#pragma once

// Fills the slots the subtitle readers answer for subsystems below them.
void WireSubtitles();
