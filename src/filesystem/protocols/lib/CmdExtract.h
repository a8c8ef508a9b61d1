#pragma once

#include "filesystem/protocols/lib/ArchiveDataIO.h"

#include <memory>
#include <string>

namespace RarPort
{

class Archive;
class Decompressor;
struct RarCommandLine;

// Walks an archive's file blocks and extracts or skips each member. The
// entry points drive it over a whole archive; the RAR file class drives
// ExtractCurrentFile itself on a thread of its own, with the data path
// writing to a memory sink.
class CmdExtract
{
public:
  CmdExtract();
  ~CmdExtract();
  CmdExtract(const CmdExtract&) = delete;
  CmdExtract& operator=(const CmdExtract&) = delete;

  void BeginArchive(RarCommandLine* command, Archive* archive);
  // Handles the block last read: true to go on with the next block, false to
  // stop. repeat: the run must start again from firstVolume.
  bool ExtractCurrentFile(RarCommandLine* command, Archive* archive, int headerSize, bool* repeat);

  // The first volume to start again from after repeat.
  const std::string& FirstVolume() const { return m_firstVolume; }
  int ExtractedFiles() const { return m_extractedFiles; }
  bool PasswordCancelled() const { return m_passwordCancelled; }

  ArchiveDataIO dataIO;

private:
  bool ExtractFileBlock(RarCommandLine& command, Archive& archive, bool* repeat);
  bool UnpackMember(RarCommandLine& command, Archive& archive, bool extract,
                    const std::string& destination);

  std::unique_ptr<Decompressor> m_unpack;
  int64_t m_arcLength = 0;
  int m_extractedFiles = 0;
  int m_processedFiles = 0;
  int m_matchedArgs = 0;
  bool m_firstFile = true;
  bool m_allMatchesExact = true;
  bool m_reconstructDone = false;
  bool m_prevExtracted = false;
  bool m_signatureFound = false;
  bool m_passwordCancelled = false;
  bool m_passwordGiven = false;
  std::string m_password;
  std::string m_firstVolume;
  std::string m_destName;
};

} // namespace RarPort
