#pragma once

// FFmpeg's process-wide set-up: its log lines go to the program's log, and
// its network layer is initialised once. Main thread, at start and stop.
class CFFmpegRegistration
{
public:
  static void Register();
  static void Unregister();
};
