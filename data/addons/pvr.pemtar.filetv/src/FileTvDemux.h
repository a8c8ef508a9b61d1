// File TV demuxing its own live stream with libavformat: the program then
// gets packets (allocated through its callback) and the stream list, not
// bytes.
#pragma once

#include "FileTvStream.h"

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
  // shift stay as in bytes mode.
  bool Open(CLiveStream& stream, Allocate allocate);
  void Close();
  bool IsOpen() const { return m_format != nullptr; }
  // The first call announces the stream list; null at the end.
  DemuxPacket* Read();
  bool Properties(PVRStreamProperties& properties) const;
  // Drops what the demuxer holds, after a switch or a seek.
  void Flush();

  ~CDemuxer() { Close(); }

private:
  static int ReadBytes(void* opaque, unsigned char* buffer, int size);

  CLiveStream* m_stream = nullptr;
  Allocate m_allocate = nullptr;
  AVFormatContext* m_format = nullptr;
  AVIOContext* m_io = nullptr;
  AVPacket* m_packet = nullptr;
  bool m_announced = false;
};

} // namespace filetv
