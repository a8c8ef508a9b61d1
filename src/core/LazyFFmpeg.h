#pragma once

// FFmpeg's libraries are not linked: LazyFFmpeg.cpp gives the program the
// entry points it calls, each opening its library on first use, so that the
// seventy-odd libraries behind them are not loaded before the first frame.

// Opens every FFmpeg library now, on the calling thread. False: one of them
// could not be opened; the log names it.
bool OpenFFmpegLibraries();
