#pragma once

#include "player/streams/inputs/DVDInputStream.h"

#include <atomic>

// A network URL that FFmpeg opens with its own protocols; it carries the
// URL and the abort request, and delivers no bytes itself.
class CDVDInputStreamFFmpeg : public CDVDInputStream, public CDVDInputStream::ISeekable
{
public:
  CDVDInputStreamFFmpeg();
  ~CDVDInputStreamFFmpeg() override;

  bool Open(const char* file, const std::string& content, bool contentLookup) override;
  void Close() override;
  int Read(uint8_t* buf, int bufSize) override;
  int64_t Seek(int64_t offset, int whence) override;
  bool Pause(double time) override;
  int64_t GetLength() override;
  // Any thread: the demuxer's interrupt callback polls the flag.
  void Abort() override;
  bool IsEOF() override;
  bool Aborted() const { return m_aborted; }

  bool CanSeek() override { return m_can_seek; }
  bool CanPause() override { return m_can_pause; }

private:
  bool m_can_pause = false;
  bool m_can_seek = false;
  std::atomic<bool> m_aborted{false};
};
