#pragma once

#include "player/streams/inputs/DVDInputStream.h"

// The factory's choice for the Blu-ray disc stream. Its reader is not built yet, so Open
// logs and fails: a path of this kind is never read as a plain file.
class CDVDInputStreamBluray : public CDVDInputStream
{
public:
  explicit CDVDInputStreamBluray(IDVDPlayer* player);

  bool Open(const char* file, const std::string& content, bool contentLookup) override;
  void Close() override;
  int Read(uint8_t* buf, int bufSize) override;
  int64_t Seek(int64_t offset, int whence) override;
  bool Pause(double time) override;
  int64_t GetLength() override;
  bool IsEOF() override;
};
