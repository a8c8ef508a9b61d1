#pragma once

// FFmpeg's network layer, initialised once for the process (its log lines
// are routed by the audio sample path's FFmpeg log). Main thread, at start
// and stop.
class CFFmpegRegistration
{
public:
  static void Register();
  static void Unregister();
};
