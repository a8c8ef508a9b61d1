#pragma once

#include "filesystem/IFile.h"

#include <string>

class CFileItem;

namespace XFILE
{

// Channel switching and times of the stream a PVR file plays, for the
// player's PVR input.
class ILiveTVInterface
{
public:
  virtual ~ILiveTVInterface() = default;
  virtual bool NextChannel(bool preview = false) = 0;
  virtual bool PrevChannel(bool preview = false) = 0;
  virtual bool SelectChannelById(unsigned int channelId) = 0;
  virtual int GetTotalTime() = 0;
  virtual int GetStartTime() = 0;
  virtual bool UpdateItem(CFileItem& item) = 0;
};

// Instant recording of the channel a PVR file plays.
class IRecordable
{
public:
  virtual ~IRecordable() = default;
  virtual bool CanRecord() = 0;
  virtual bool IsRecording() = 0;
  virtual bool Record(bool on) = 0;
};

// A pvr:// channel or recording as a stream. The PVR manager holds what is
// playing, so Open begins by closing it and the destructor leaves it alone.
// Every operation first asks whether the manager is started.
class CPVRFile : public IFile, public ILiveTVInterface, public IRecordable
{
public:
  CPVRFile();
  ~CPVRFile() override;

  bool Open(const CURL& url) override;
  bool OpenForWrite(const CURL& url, bool bOverWrite = false) override;
  bool Exists(const CURL& url) override;
  using IFile::Stat;
  int Stat(const CURL& url, struct stat* buffer) override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  ssize_t Write(const void* lpBuf, size_t uiBufSize) override;
  int64_t Seek(int64_t iFilePosition, int iWhence = SEEK_SET) override;
  void Close() override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Flush() override {}
  int Truncate(int64_t size) override;
  int GetChunkSize() override { return 0; }
  bool CanSkipToNext() override { return !m_playingRecording; }
  bool Delete(const CURL& url) override;
  bool Rename(const CURL& url, const CURL& urlnew) override;
  bool SetHidden(const CURL& url, bool hidden) override;
  int IoControl(int request, void* param) override;
  std::string GetContent() override { return ""; }
  std::string GetContentCharset() override { return ""; }

  ILiveTVInterface* GetLiveTVInterface() { return this; }
  IRecordable* GetRecordableInterface() { return this; }

  bool NextChannel(bool preview = false) override;
  bool PrevChannel(bool preview = false) override;
  bool SelectChannelById(unsigned int channelId) override;
  int GetTotalTime() override;
  int GetStartTime() override;
  bool UpdateItem(CFileItem& item) override;

  bool CanRecord() override;
  bool IsRecording() override;
  bool Record(bool on) override;

  // The URL the player's PVR input opens for a channel path: the client's
  // when the channel streams through a pvr://stream/ URL, else the
  // channel's own; other paths unchanged; "" while the manager is stopped.
  static std::string ResolveStreamUrl(const std::string& path);

private:
  bool m_playingRecording = false;
};

} // namespace XFILE
