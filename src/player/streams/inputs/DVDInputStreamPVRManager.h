#pragma once

#include "core/Deadline.h"
#include "player/streams/inputs/DVDInputStream.h"

#include <memory>

namespace XFILE
{
class CPVRFile;
class ILiveTVInterface;
class IRecordable;
} // namespace XFILE

// pvr:// channels and recordings. Reads through the PVR file unless the
// channel's add-on gives a stream URL: then a second input stream opened
// for that URL delivers the bytes, while times and channel switching still
// go through the PVR file.
class CDVDInputStreamPVRManager : public CDVDInputStream,
                                  public CDVDInputStream::IChannel,
                                  public CDVDInputStream::IDisplayTime,
                                  public CDVDInputStream::ISeekable
{
public:
  explicit CDVDInputStreamPVRManager(IDVDPlayer* player);
  ~CDVDInputStreamPVRManager() override;

  bool Open(const char* file, const std::string& content, bool contentLookup) override;
  void Close() override;
  int Read(uint8_t* buf, int bufSize) override;
  int64_t Seek(int64_t offset, int whence) override;
  bool Pause(double time) override;
  int64_t GetLength() override;
  bool IsEOF() override;
  // 0 end, 1 reopen the demuxer (live TV at its end), 2 read again.
  int NextStream() override;
  // Until it passes, the stream never reports its end: live TV may take a
  // while to deliver its first bytes.
  void ResetScanTimeout(unsigned int timeout) override { m_scanTimeout.Set(timeout); }

  bool NextChannel(bool preview = false) override;
  bool PrevChannel(bool preview = false) override;
  bool SelectChannelByNumber(unsigned int channel) override;
  bool StepChannels(int steps) override;
  bool SelectChannel(const std::shared_ptr<PVR::CPVRChannel>& channel) override;
  bool UpdateItem(CFileItem& item) override;
  bool CanRecord() override;
  bool IsRecording() override;
  bool Record(bool on) override;
  bool CanPause() override;
  bool CanSeek() override;

  int GetTotalTime() override;
  int GetTime() override;

  static void PauseStream(bool pause);
  static bool ClientHandlesInputStream();

  // The second stream, when the add-on gave a stream URL.
  CDVDInputStream* GetOtherStream() const { return m_otherStream.get(); }

private:
  bool Reopen(const std::string& path);

  IDVDPlayer* m_player;
  std::unique_ptr<CDVDInputStream> m_otherStream;
  std::unique_ptr<XFILE::CPVRFile> m_file;
  XFILE::ILiveTVInterface* m_liveTV = nullptr;
  XFILE::IRecordable* m_recordable = nullptr;
  bool m_eof = true;
  CDeadline m_scanTimeout;
};
