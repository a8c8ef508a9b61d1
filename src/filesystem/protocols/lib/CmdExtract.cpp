/*
 * Walks one archive block by block and extracts, tests or skips each member. BeginArchive resets
 * the state of a run, and then each ExtractCurrentFile call handles the header last read and, when
 * the run goes on, leaves the archive placed for the next one. File headers pass through
 * ExtractFileBlock, which matches, names and vets the member, and then UnpackMember, which sets up
 * dataIO and decodes. m_prevExtracted and m_destName outlive the call, because the sub-blocks that
 * follow a member apply to it. In a solid archive unwanted members are still decoded, as later
 * ones build on their data.
 */
#include "filesystem/protocols/lib/CmdExtract.h"

#include "core/Log.h"
#include "filesystem/File.h"
#include "filesystem/protocols/lib/Archive.h"
#include "filesystem/protocols/lib/CipherState.h"
#include "filesystem/protocols/lib/Decompressor.h"
#include "filesystem/protocols/lib/ErrorState.h"
#include "filesystem/protocols/lib/RarCommandLine.h"
#include "filesystem/protocols/lib/RarNames.h"
#include "filesystem/protocols/lib/VolumeChange.h"
#include "paths/PathUtils.h"

#include <cctype>

namespace RarPort
{

namespace
{

// An empty command gives 0, which matches neither 'E' nor 'X', so nothing is written to disk. The
// cast to unsigned char keeps toupper away from negative values.
char CommandLetter(const RarCommandLine& command)
{
  return command.command.empty()
             ? 0
             : static_cast<char>(std::toupper(static_cast<unsigned char>(command.command[0])));
}

// name without the leading folder prefix (case-insensitive), if it has it.
std::string StripBasePath(const std::string& name, const std::string& prefix)
{
  std::string base = CleanArchivedPath(prefix);
  if (base.empty() || CompareNoCaseN(name, base, base.size()) != 0)
    return name;
  // The name is the base folder itself. The empty result makes ExtractFileBlock drop the member.
  if (name.size() == base.size())
    return {};
  // The match has to end at a folder boundary: with base "docs", "docs/a.txt" becomes "a.txt" but
  // "docs2/a.txt" stays whole.
  if (!IsPathSeparator(name[base.size()]))
    return name;
  return name.substr(base.size() + 1);
}

std::string FolderOf(const std::string& mask)
{
  for (size_t i = mask.size(); i > 0; --i)
    if (IsPathSeparator(mask[i - 1]))
      return mask.substr(0, i - 1);
  return {};
}

} // namespace

CmdExtract::CmdExtract() = default;

CmdExtract::~CmdExtract() = default;

// Call before the first block of each archive. m_extractedFiles, m_passwordCancelled and
// m_firstVolume are not reset here, so they carry over from one archive to the next.
void CmdExtract::BeginArchive(RarCommandLine* command, Archive* archive)
{
  if (!m_unpack)
  {
    m_unpack = std::make_unique<Decompressor>(dataIO);
    m_unpack->Init();
  }
  m_arcLength = archive != nullptr ? archive->Length() : 0;
  m_processedFiles = 0;
  m_matchedArgs = 0;
  m_firstFile = true;
  m_password = command != nullptr ? command->password.substr(0, 127) : std::string();
  m_passwordGiven = !m_password.empty();
  m_prevExtracted = false;
  m_signatureFound = false;
  m_allMatchesExact = true;
  m_reconstructDone = false;
  dataIO.SetPackVolume(false);
}

bool CmdExtract::ExtractCurrentFile(RarCommandLine* command, Archive* archive, int headerSize,
                                    bool* repeat)
{
  // Cleared before the early returns, so the caller does not act on a stale value.
  if (repeat != nullptr)
    *repeat = false;
  if (command == nullptr || archive == nullptr)
    return false;
  if (!m_unpack)
  {
    m_unpack = std::make_unique<Decompressor>(dataIO);
    if (!m_unpack->Init())
    {
      m_unpack.reset();
      return false;
    }
  }
  // No further header could be read. That is an expected end unless the last member's data runs
  // on, which SetPackVolume noted. After a successful move the switch below handles the header the
  // archive now holds.
  if (headerSize <= 0)
  {
    if (!dataIO.PackVolume())
      return false;
    if (!MoveToNextVolume(*archive, &dataIO, false))
    {
      ErrorState::Current().RecordIfNone(RAR_WARNING);
      return false;
    }
    m_signatureFound = false;
  }

  switch (archive->GetHeaderType())
  {
    case FILE_HEAD:
    {
      bool repeatRun = false;
      const bool goOn = ExtractFileBlock(*command, *archive, &repeatRun);
      if (repeat != nullptr)
        *repeat = repeatRun;
      // Whatever the member's fate, the next block read is the next header.
      if (goOn)
        archive->SkipToNextBlock();
      return goOn;
    }
    // An end block stops the run unless it announces another volume. A volume that cannot be
    // reached stops it too, with a warning.
    case ENDARC_HEAD:
      if ((archive->endArcHead.flags & EARC_NEXT_VOLUME) == 0)
        return false;
      if (!MoveToNextVolume(*archive, nullptr, false))
      {
        ErrorState::Current().RecordIfNone(RAR_WARNING);
        return false;
      }
      m_signatureFound = false;
      // Returns to the start of the block that is current after the move, where the other cases
      // skip past theirs.
      archive->SeekTo(archive->CurBlockPos());
      return true;
    case AV_HEAD:
    case SIGN_HEAD:
      // ExtractFileBlock stops at the next file header once this is set. Moving to another volume
      // clears it.
      m_signatureFound = true;
      break;
    case NEWSUB_HEAD:
      if (archive->subHead.CmpName("AV"))
        m_signatureFound = true;
      // m_prevExtracted is cleared at each file header, so a sub-block behind a skipped or failed
      // member changes nothing on disk.
      if (m_prevExtracted)
        ApplyNewSubHeader(*command, *archive, m_destName);
      break;
    case SUB_HEAD:
      if (m_prevExtracted)
        ApplyOldSubBlock(*command, *archive, m_destName);
      break;
    default:
      break;
  }
  archive->SkipToNextBlock();
  return true;
}

bool CmdExtract::ExtractFileBlock(RarCommandLine& command, Archive& archive, bool* repeat)
{
  FileHeader& header = archive.fileHead;
  m_prevExtracted = false;
  // Ends the walk early when nothing more can match: with two masks and two members matched by
  // exact name, the third file header stops the run. One inexact match clears m_allMatchesExact,
  // and the walk then goes through the whole archive.
  if (m_signatureFound || (command.recurse == 0 && m_allMatchesExact &&
                           m_matchedArgs >= static_cast<int>(command.fileMasks.size())))
    return false;

  header.fileName = OemToAnsi(header.fileName, header.hostOS);
  std::string arcFileName = header.fileName;
  bool exact = false;
  // The match number counts masks from 1, hence the -1 below. Zero or less means no match.
  const int matchNumber = command.MatchesMember(header, &exact);
  bool extractFile = matchNumber > 0;
  if (extractFile)
  {
    ++m_matchedArgs;
    if (command.excludePath == EXCL_BASEPATH)
      command.archivePath = FolderOf(command.fileMasks[static_cast<size_t>(matchNumber - 1)]);
    if (!exact)
      m_allMatchesExact = false;
  }

  std::wstring wideName;
  if ((header.flags & LHD_UNICODE) != 0 && !header.fileNameW.empty())
    wideName = CleanArchivedPath(header.fileNameW);
  arcFileName = CleanArchivedPath(arcFileName);

  if (header.hostOS <= HOST_WIN32 && (header.fileAttr & 0x08) != 0)
    return true;

  // versionControl picks which versions come out: 0 takes a versioned member only by exact name, 1
  // takes them with their names as stored, and n above 1 takes version n - 1, so 3 selects version
  // 2. The suffix is first parsed on copies, and on the real names only once the version fits.
  if ((header.flags & LHD_VERSION) != 0)
  {
    if (!exact && command.versionControl != 1)
    {
      std::wstring wideCopy = wideName;
      std::string nameCopy = arcFileName;
      const int version = SplitVersionSuffix(nameCopy, wideCopy, false);
      if (command.versionControl > 1 && version == command.versionControl - 1)
      {
        SplitVersionSuffix(arcFileName, wideName, true);
      }
      else
      {
        extractFile = false;
      }
    }
  }
  else if (!header.IsDirectory() && command.versionControl > 1)
  {
    // A particular version was asked for, and this file carries none.
    extractFile = false;
  }

  if (header.hostOS >= HOST_UNIX)
    header.fileAttr = header.IsDirectory() ? 0x10 : 0x20;

  // The run began in the middle of a volume set. If the first volume exists, the caller is told to
  // start again from it. Comparing it with the current name prevents an endless restart on the
  // same volume.
  if ((header.flags & LHD_SPLIT_BEFORE) != 0 && m_firstFile)
  {
    const std::string first = FirstVolumeName(archive.Name(), archive.newNumbering);
    if (first != archive.Name() && FileExists(first))
    {
      m_firstVolume = first;
      if (repeat != nullptr)
        *repeat = true;
      return false;
    }
  }

  dataIO.SetPackVolume((header.flags & LHD_SPLIT_AFTER) != 0);
  archive.SeekTo(archive.DataStart());
  // Still here without the first volume: the member's beginning is out of reach, so it cannot be
  // extracted.
  if (m_firstFile && (header.flags & LHD_SPLIT_BEFORE) != 0)
  {
    if (extractFile)
      ErrorState::Current().RecordIfNone(RAR_WARNING);
    extractFile = false;
  }
  m_firstFile = false;

  // Without solid compression no later member needs this data, so it can be passed over undecoded.
  if (!extractFile && !archive.solid)
    return true;

  const std::string display = wideName.empty() ? arcFileName : WideToUtf8(wideName);
  // This also holds for unwanted members of a solid archive, since they have to be decrypted to
  // keep the stream going.
  if ((header.flags & LHD_PASSWORD) != 0)
  {
    if (!m_passwordGiven)
    {
      m_passwordCancelled = true;
      CLog::Log(LOGERROR, "RarPort: %s: %s is encrypted and no password was given",
                Redacted(archive.Path()).c_str(), display.c_str());
      return false;
    }
    if (!CipherState::Supported(header.unpVer))
    {
      // 1.5 and 2.0 ciphers: their constants are not known here; 2.6 has
      // none defined.
      CLog::Log(LOGERROR,
                "RarPort: %s: %s is encrypted with the cipher of format %d.%d, which is not "
                "supported",
                Redacted(archive.Path()).c_str(), display.c_str(), header.unpVer / 10,
                header.unpVer % 10);
      ErrorState::Current().RecordIfNone(RAR_WARNING);
      return false;
    }
  }

  // The destination: the extraction path, then the member's cleaned name,
  // which never leaves it.
  const char letter = CommandLetter(command);
  std::string destination = command.extrPathW.empty() ? command.extrPath
                                                      : WideToUtf8(command.extrPathW);
  if (command.appendArcNameToPath)
  {
    EnsureTrailingSeparator(destination);
    destination += ReplaceExtension(PathLastComponent(archive.Name()), nullptr);
  }
  std::string memberPart = wideName.empty() ? arcFileName : WideToUtf8(wideName);
  // 'E' flattens, so "docs/a.txt" lands as "a.txt". 'X' keeps the folders, less the base path
  // taken from the matching mask.
  if (letter == 'E' || command.excludePath == EXCL_SKIPWHOLEPATH)
    memberPart = PathLastComponent(memberPart);
  else if (!command.archivePath.empty())
    memberPart = StripBasePath(memberPart, command.archivePath);
  if (memberPart.empty())
    extractFile = false;
  // Taken before the member's name is added, so the check below compares against the folder
  // itself.
  const std::string root = destination;
  EnsureTrailingSeparator(destination);
  destination += memberPart;
  // The cleaned name is checked once more where every extraction is.
  if (extractFile && !PathUtils::IsInsideFolder(destination, root))
  {
    CLog::Log(LOGERROR, "RarPort: %s would be written outside the destination, skipped",
              display.c_str());
    ErrorState::Current().RecordIfNone(RAR_WARNING);
    extractFile = false;
  }
  m_destName = destination;

  // An existing file is replaced only when it is older than the member; equal times keep it. Where
  // no file exists, freshFiles skips the member and updateFiles lets it through.
  if ((command.freshFiles || command.updateFiles) && (letter == 'E' || letter == 'X'))
  {
    FoundFile found;
    if (FileFinder::Exists(destination, &found))
    {
      if (!(found.modified < header.mtime))
        extractFile = false;
    }
    else if (command.freshFiles)
    {
      extractFile = false;
    }
  }

  if (header.unpVer < 13 || header.unpVer > 29)
  {
    CLog::Log(LOGERROR, "RarPort: %s: %s needs unpack version %d, which is unknown",
              Redacted(archive.Path()).c_str(), display.c_str(), header.unpVer);
    ErrorState::Current().RecordIfNone(RAR_WARNING);
    extractFile = false;
  }

  // Folders have no data to unpack. One that cannot be created is recorded as an error, but the
  // run goes on.
  if (header.IsDirectory())
  {
    if (extractFile && letter == 'X' && command.excludePath != EXCL_SKIPWHOLEPATH &&
        !command.test && !dataIO.MemorySink())
    {
      if (CreateFolderWithParents(destination))
      {
        SetFileAttributesByName(destination, header.fileAttr);
        SetFileTimesByName(destination, command.xTimeMtime != 0 ? &header.mtime : nullptr,
                           command.xTimeAtime != 0 ? &header.atime : nullptr);
        m_prevExtracted = true;
      }
      else
      {
        CLog::Log(LOGERROR, "RarPort: cannot create the folder %s", Redacted(destination).c_str());
        ErrorState::Current().Record(RAR_CREATE_ERROR);
      }
    }
    return true;
  }
  return UnpackMember(command, archive, extractFile, destination);
}

// Returns false to end the run and true to go on, also for a member that was skipped or could not
// be created.
bool CmdExtract::UnpackMember(RarCommandLine& command, Archive& archive, bool extract,
                              const std::string& destination)
{
  FileHeader& header = archive.fileHead;
  const char letter = CommandLetter(command);
  File output;
  bool outputOpen = false;
  if (extract && !command.test && (letter == 'E' || letter == 'X') && !dataIO.MemorySink())
  {
    bool rejected = false;
    if (CreateForOverwrite(output, destination, command.overwrite, &rejected))
    {
      outputOpen = true;
    }
    else
    {
      // A rejected overwrite is not logged, unlike a real failure. Both turn extraction off, and
      // in a solid archive the member is then decoded unseen.
      if (!rejected)
        CLog::Log(LOGERROR, "RarPort: cannot create %s", Redacted(destination).c_str());
      extract = false;
    }
  }
  if (!extract && !archive.solid)
    return true;

  // Not wanted in a solid archive: unpacked unseen, so the stream stays whole.
  const bool solidSkip = !extract;
  ++m_processedFiles;
  dataIO.SetFiles(&archive, nullptr);
  dataIO.SetExpected(header.fileCrc, header.fullUnpSize, archive.oldFormat);
  dataIO.SetDecryption((header.flags & LHD_PASSWORD) != 0 ? header.unpVer : 0, m_password,
                       (header.flags & LHD_SALT) != 0 ? header.salt : nullptr);
  dataIO.SetPackedSizeToRead(header.fullPackSize);
  dataIO.subHead = nullptr;
  dataIO.SetOutputFile(outputOpen ? &output : nullptr);
  // Test mode is on whenever there is neither an output file nor a memory sink to take the bytes.
  dataIO.SetTestMode(solidSkip || command.test || (!outputOpen && !dataIO.MemorySink()));
  dataIO.SetSkipUnpCrc(solidSkip);
  dataIO.SetCommand(letter);

  // Data that starts in an earlier volume cannot be decoded from its middle, so neither branch
  // runs for it.
  if ((header.flags & LHD_SPLIT_BEFORE) == 0)
  {
    if (header.method == 0x30)
    {
      dataIO.CopyStored(header.fullUnpSize);
    }
    else
    {
      m_unpack->destSize = header.fullUnpSize;
      // Lets the decompressor size its PPM memory by this member alone. In a solid archive later
      // members may go on using the same model.
      m_unpack->memberEndsStream = !archive.solid;
      // Newer formats flag solid use per member. Older ones rely on the archive's flag, and the
      // first member processed has nothing to build on: m_processedFiles is 1 there and 2 or more
      // afterwards.
      if (header.unpVer > 15)
        m_unpack->DoUnpack(header.unpVer, (header.flags & LHD_SOLID) != 0);
      else
        m_unpack->DoUnpack(header.unpVer, archive.solid && m_processedFiles > 1);
    }
  }
  const bool quit = dataIO.MemorySink() && dataIO.QuitRequested();

  const std::string name = destination;
  // Removes a partial output file, closing it before the delete. Does nothing when no file was
  // opened.
  const auto discard = [&]() {
    if (!outputOpen)
      return;
    output.CloseFile();
    outputOpen = false;
    XFILE::CFile::Delete(name);
  };
  if (quit)
  {
    discard();
    return false;
  }
  if (dataIO.stopRequested)
  {
    // A member cut short must not pass for a whole one.
    discard();
    return true;
  }
  if (dataIO.NextVolumeMissing())
  {
    CLog::Log(LOGERROR, "RarPort: %s: a volume of %s is missing", Redacted(archive.Path()).c_str(),
              header.fileName.c_str());
    discard();
    return false;
  }
  // Members decoded only for the solid stream are not checked, as SetSkipUnpCrc was set for them.
  if (!solidSkip && !dataIO.CheckMember())
  {
    if ((header.flags & LHD_PASSWORD) != 0)
      CLog::Log(LOGERROR, "RarPort: %s: %s: wrong password or damaged data (CRC error)",
                Redacted(archive.Path()).c_str(), header.fileName.c_str());
    else
      CLog::Log(LOGERROR, "RarPort: %s: %s is damaged (CRC error)",
                Redacted(archive.Path()).c_str(), header.fileName.c_str());
    ErrorState::Current().Record(RAR_CRC_ERROR);
    discard();
    return false;
  }
  if (outputOpen)
  {
    if (command.clearArc)
      header.fileAttr &= ~0x20u;
    // Closed before m_prevExtracted is set, since the sub-blocks that follow reach the file by
    // name.
    output.CloseFile();
    m_prevExtracted = true;
  }
  // Members that were tested or sent to the memory sink count as well.
  if (extract)
    ++m_extractedFiles;
  return true;
}

} // namespace RarPort
