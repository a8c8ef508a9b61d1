#pragma once

#include "core/CriticalSection.h"
#include "player/streams/inputs/DVDInputStream.h"

#include <list>
#include <string>

struct RTMP;

// RTMP streams through librtmp: the FLV bytes the library produces, the
// item's RTMP properties as library options, and server-side seeking and
// pausing (off for live URLs).
class CDVDInputStreamRTMP : public CDVDInputStream,
                            public CDVDInputStream::ISeekTime,
                            public CDVDInputStream::ISeekable
{
public:
  CDVDInputStreamRTMP();
  ~CDVDInputStreamRTMP() override;

  bool Open(const char* file, const std::string& content, bool contentLookup) override;
  void Close() override;
  int Read(uint8_t* buf, int bufSize) override;
  // Only the seekability query answers (0); byte seeks are impossible.
  int64_t Seek(int64_t offset, int whence) override;
  bool Pause(double time) override;
  int64_t GetLength() override { return -1; }
  bool IsEOF() override { return m_eof; }

  bool SeekTime(int milliseconds) override;
  bool CanSeek() override { return m_canSeek; }
  bool CanPause() override { return m_canPause; }

  // The library level chosen from the application's log settings.
  static int LibraryLogLevel();

private:
  CCriticalSection m_section;
  RTMP* m_rtmp = nullptr;
  // librtmp keeps pointers into the URL and the option values.
  char* m_url = nullptr;
  std::list<std::string> m_options;
  bool m_eof = true;
  bool m_paused = false;
  bool m_canSeek = true;
  bool m_canPause = true;
};
