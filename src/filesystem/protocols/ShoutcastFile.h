#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/Thread.h"
#include "filesystem/IFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace XFILE
{

class CCurlFile;

// shout://: an internet radio stream over HTTP with its ICY metadata blocks
// taken out of the audio. The station's name and genre and the current
// title make the stream's tag; the "ShoutcastFile" thread announces the tag
// to the GUI once the file cache above (IoSetCache) has handed the player the
// byte where it changed. Read, Open and Close are for one thread;
// IoCancelRead and IoAllowRead may come from another.
class CShoutcastFile : public IFile, public CThread
{
public:
  // What the stream tells about itself.
  struct Tag
  {
    std::string title;
    std::string genre;
    bool loaded = false;
  };

  // 255 blocks of 16 bytes, the most one length byte can announce.
  static constexpr int MetadataBufferSize = 4080;

  CShoutcastFile();
  ~CShoutcastFile() override;

  bool Open(const CURL& url) override;
  // A stream is no file: like Stat, never there.
  bool Exists(const CURL&) override { return false; }
  int Stat(const CURL& url, struct stat* buffer) override;
  ssize_t Read(void* lpBuf, size_t uiBufSize) override;
  int64_t Seek(int64_t, int) override { return -1; }
  void Close() override;
  // Audio bytes only, without the metadata taken out.
  int64_t GetPosition() override;
  int64_t GetLength() override { return 0; }
  int IoControl(int request, void* param) override;

  Tag GetTag() const;

  // The title of a metadata text ("StreamTitle='...';") in UTF-8, from
  // charset or guessed when that is empty, with HTML entities decoded;
  // false when the text names none.
  static bool ParseStreamTitle(const std::string& text, const std::string& charset,
                               std::string& title);

protected:
  void Process() override;

private:
  // Reads one metadata block and applies it; false when the stream ended
  // or failed inside it.
  bool ReadMetadata();
  bool ApplyStreamTitle(const std::string& text);

  std::unique_ptr<CCurlFile> m_file;
  std::string m_fileCharset;
  int m_metaint = -1;
  int64_t m_discarded = 0;
  int m_currentSize = 0;
  // The metadata block being read: its length (-1: none) and bytes so far.
  int m_metaLength = -1;
  int m_metaHave = 0;
  std::unique_ptr<char[]> m_buffer;

  // Guards m_tag, m_tagPos and m_cacheReader.
  mutable CCriticalSection m_tagSection;
  Tag m_tag;
  // The reader position at which the pending tag becomes current; 0: none.
  uint64_t m_tagPos = 0;
  IFile* m_cacheReader = nullptr;
  CEvent m_tagChange;
};

} // namespace XFILE
