#pragma once

#include "filesystem/protocols/lib/RarPort.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CEvent;

namespace RarPort
{

class Archive;
class CipherState;
class File;
struct FileHeader;

// The data path of one member: packed bytes in (across volumes), unpacked
// bytes out (to a file, to nothing in test mode, or to a memory sink), with
// the member's checksum on the way.
//
// Memory streaming: a reader thread owns a buffer of STREAM_BUFFER bytes and
// five events (created by the reader and attached before the extraction
// thread starts). The writer fills the buffer from the sink address, sets
// bufferFilled when it is full or the member ends, and waits for
// bufferEmptied; the reader takes STREAM_BUFFER - sinkFree bytes, sets the
// sink address back to the buffer start and sinkFree to STREAM_BUFFER, then
// sets bufferEmptied. To seek inside a stored member the reader sets
// seekTarget, then seekRequested alone, and waits for seekDone and
// bufferFilled (a waiting writer wakes on seekRequested too; a
// bufferEmptied set for the seek could arrive after the writer handed the
// new window over and let it overwrite that window): the writer refills the whole buffer with a
// window of the member, and the target is at buffer + STREAM_BUFFER - seekTarget. quit ends the
// writer's work. The writer touches the shared fields only between those signals.
class ArchiveDataIO
{
public:
  static constexpr int STREAM_BUFFER = 0x40000;

  ArchiveDataIO();
  ~ArchiveDataIO();
  ArchiveDataIO(const ArchiveDataIO&) = delete;
  ArchiveDataIO& operator=(const ArchiveDataIO&) = delete;

  void Reset();
  // Either may be null to keep the current one.
  void SetFiles(Archive* source, File* output);
  // The member's output file, null for none.
  void SetOutputFile(File* output) { m_dstFile = output; }
  // method: the member's unpack version, 0 for none; takes effect only with
  // a password. false for a cipher that is not built (CipherState).
  bool SetDecryption(int method, const std::string& password, const uint8_t* salt);
  bool Decrypting() const { return m_decryption != 0; }
  void SetPackedSizeToRead(int64_t size) { m_packedLeft = size; }
  void SetTestMode(bool test) { m_testMode = test; }
  void SetSkipUnpCrc(bool skip) { m_skipUnpCrc = skip; }
  void SetCommand(char command) { m_command = command; }
  // The checksum and size the member's header promises; the running
  // checksum starts over (0 for the old format's 16-bit sum).
  void SetExpected(uint32_t crc, int64_t size, bool oldFormat);
  // Packed bytes from memory instead of the archive (size bytes at data).
  void SetUnpackFromMemory(const uint8_t* data, int size);
  // Appends the output to data, up to limit bytes: the buffer grows with
  // what the member really produces.
  void SetUnpackToVector(std::vector<uint8_t>* data, int64_t limit);
  // Sends the output to memory: size bytes at address. Without events it is
  // a fixed buffer whose overflow is dropped.
  void SetUnpackToMemory(uint8_t* address, int size);
  void SetProgress(RarProgressCallback callback, void* context);
  void SetPackVolume(bool continues) { m_packVolume = continues; }
  bool PackVolume() const { return m_packVolume; }

  // Packed bytes: 0 at the member's end, -1 on a read error or a missing
  // next volume.
  int ReadPacked(uint8_t* buffer, int count);
  void WriteUnpacked(const uint8_t* data, int count);
  // Copies a stored member.
  void CopyStored(int64_t size);

  // Sets bufferFilled and waits for bufferEmptied; false when quit came.
  bool HandOverBuffer();
  bool MemorySink() const { return m_memorySink; }
  bool Streaming() const { return m_memorySink && bufferFilled != nullptr; }
  bool QuitRequested() const;

  // Records whether the member came out whole: its length and checksum as
  // the header says (not checked after a seek). The streaming reader reads
  // MemberFailed after the last bufferFilled.
  bool CheckMember();
  bool MemberIsGood() const;
  bool MemberFailed() const { return m_memberState.load() == MEMBER_BAD; }
  bool NextVolumeMissing() const { return m_nextVolumeMissing; }
  bool ReadError() const { return m_readError; }

  int64_t UnpackedWritten() const { return m_unpackedWritten; }
  int64_t PackedRead() const { return m_packedRead; }
  uint32_t UnpackedCrc() const { return m_unpFileCrc; }

  // Streaming events, owned by the reader.
  CEvent* bufferFilled = nullptr;
  CEvent* bufferEmptied = nullptr;
  CEvent* seekRequested = nullptr;
  CEvent* seekDone = nullptr;
  CEvent* quit = nullptr;
  // Shared with the reader; see the class comment.
  uint8_t* sinkAddress = nullptr;
  int sinkFree = -1;
  int64_t seekTarget = 0;
  int64_t windowStart = 0;
  // Set when the progress callback declined, or the reader quit.
  std::atomic<bool> stopRequested{false};
  // The sub-block whose data is read, else the archive's file block.
  const FileHeader* subHead = nullptr;

private:
  enum MemberState
  {
    MEMBER_RUNNING = 0,
    MEMBER_GOOD = 1,
    MEMBER_BAD = 2,
  };

  const FileHeader& CurrentHeader() const;
  bool SeekPending() const;
  // Returns false when the target lies in another volume.
  bool Reposition();
  bool ReturnToFirstPart();

  Archive* m_srcArc = nullptr;
  std::vector<uint8_t>* m_vectorSink = nullptr;
  int64_t m_vectorLimit = 0;
  const uint8_t* m_memorySource = nullptr;
  int m_memorySourceSize = 0;
  File* m_dstFile = nullptr;
  bool m_memorySink = false;
  bool m_fixedSink = false;
  uint8_t* m_sinkStart = nullptr;
  const uint8_t* m_lastWriteAddr = nullptr;
  int m_lastWriteSize = 0;
  int64_t m_packedLeft = 0;
  bool m_testMode = false;
  bool m_skipUnpCrc = true;
  bool m_packVolume = false;
  bool m_nextVolumeMissing = false;
  bool m_readError = false;
  bool m_seeked = false;
  int64_t m_packedRead = 0;
  int64_t m_unpackedWritten = 0;
  int64_t m_partStart = 0;
  // Where the member's first part is, for seeks back across volumes.
  std::string m_firstVolume;
  int64_t m_firstHeaderPos = 0;
  uint32_t m_unpFileCrc = 0xFFFFFFFF;
  uint32_t m_packedCrc = 0xFFFFFFFF;
  bool m_oldFormat = false;
  uint32_t m_expectedCrc = 0;
  int64_t m_expectedSize = -1;
  int m_decryption = 0;
  std::unique_ptr<CipherState> m_cipher;
  char m_command = 0;
  RarProgressCallback m_progress = nullptr;
  void* m_progressContext = nullptr;
  std::atomic<int> m_memberState{MEMBER_RUNNING};
};

} // namespace RarPort
