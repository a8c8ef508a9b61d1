#pragma once

// Extraction and listing the way the RAR file class drives the library:
// with a command record that carries the password.

#include "filesystem/protocols/lib/Archive.h"
#include "filesystem/protocols/lib/CmdExtract.h"
#include "filesystem/protocols/lib/ErrorState.h"
#include "filesystem/protocols/lib/RarCommandLine.h"
#include "filesystem/protocols/lib/RarNames.h"

#include <string>
#include <vector>

namespace rartest
{

inline std::string MemberName(const RarPort::FileHeader& header)
{
  if (!header.fileNameW.empty())
    return RarPort::WideToUtf8(header.fileNameW);
  return RarPort::OemToAnsi(header.fileName, header.hostOS);
}

// The names of the file blocks; empty when the archive cannot be read.
inline std::vector<std::string> ListWithPassword(const std::string& archive,
                                                 const std::string& password)
{
  RarPort::RarCommandLine command;
  command.password = password;
  RarPort::Archive arc(&command);
  std::vector<std::string> names;
  if (!arc.OpenExisting(archive) || !arc.Identify(true))
    return names;
  while (arc.ReadBlock() != 0)
  {
    if (arc.GetHeaderType() == RarPort::FILE_HEAD)
      names.push_back(MemberName(arc.fileHead));
    if (arc.GetHeaderType() == RarPort::ENDARC_HEAD)
      break;
    arc.SkipToNextBlock();
  }
  return names;
}

// Extracts every member into destination; false when the run stopped on a
// failure.
inline bool ExtractWithPassword(const std::string& archive, const std::string& destination,
                                const std::string& password)
{
  RarPort::ErrorState errors;
  RarPort::CScopedErrorState scoped(errors);
  RarPort::RarCommandLine command;
  command.command = "X";
  command.extrPath = destination + "/";
  command.fileMasks = {"*"};
  command.password = password;
  command.ApplySwitch("va");
  RarPort::Archive arc(&command);
  if (!arc.OpenExisting(archive) || !arc.Identify(true))
    return false;
  RarPort::CmdExtract extract;
  extract.BeginArchive(&command, &arc);
  bool repeat = false;
  while (true)
  {
    const int size = arc.ReadBlock();
    if (size == 0)
      return errors.Code() == RarPort::RAR_SUCCESS;
    const int type = arc.GetHeaderType();
    if (type == RarPort::ENDARC_HEAD && (arc.endArcHead.flags & RarPort::EARC_NEXT_VOLUME) == 0)
      return true;
    if (type != RarPort::FILE_HEAD && type != RarPort::ENDARC_HEAD)
    {
      arc.SkipToNextBlock();
      continue;
    }
    if (!extract.ExtractCurrentFile(&command, &arc, size, &repeat))
      return false;
  }
}

} // namespace rartest
