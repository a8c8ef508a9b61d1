// File TV demuxing its own live stream with libavformat: the program then
// gets packets (allocated through its callback) and the stream list, not
// bytes.
#pragma once

#include "FileTvRds.h"
#include "FileTvSource.h"
#include "FileTvStream.h"

#include <string>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct DemuxPacket;
struct PVRStreamProperties;

namespace filetv
{

class CDemuxer
{
public:
  using Allocate = DemuxPacket* (*)(int size);

  static void KeepLibrariesLoaded();

  // Reads the stream's bytes through the live stream, so pacing and time
  // shift stay as in bytes mode. RDS frames, when given, become one more
  // stream whose packets come when the audio reaches their time.
  bool Open(CLiveStream& stream, Allocate allocate, std::vector<UecpFrame> rds = {});
  void Close();
  bool IsOpen() const { return m_format != nullptr; }
  // The first call announces the stream list; null at the end.
  DemuxPacket* Read();
  bool Properties(PVRStreamProperties& properties) const;
  // The stream's first time stamp, in microseconds (0 when unknown).
  double StartUs() const { return m_startUs; }
  // Drops what the demuxer holds, after a switch or a seek.
  void Flush();

  ~CDemuxer() { Close(); }

private:
  static int ReadBytes(void* opaque, unsigned char* buffer, int size);
  DemuxPacket* TakeHeld();
  DemuxPacket* RdsPacket(double pts);

  CLiveStream* m_stream = nullptr;
  Allocate m_allocate = nullptr;
  AVFormatContext* m_format = nullptr;
  AVIOContext* m_io = nullptr;
  AVPacket* m_packet = nullptr;
  bool m_announced = false;
  // m_packet holds a packet read but not handed out yet.
  bool m_held = false;
  std::vector<UecpFrame> m_rds;
  size_t m_rdsNext = 0;
  int m_rdsStream = -1;
  double m_startUs = 0;
  bool m_haveStart = false;
};

// The service name a transport stream file announces (its first program's
// "service_name"), and whether it carries a video stream: a file that
// cannot be read names none and counts as pictures.
FileFacts FactsOf(const std::string& file);

} // namespace filetv
