#pragma once

#include "items/FileItemList.h"

#include <string>
#include <vector>

// Turns the process arguments into start-up flags and a playlist to play.
// Help and version end the run: the process entry asks ExitRequested after
// Parse and returns GetExitCode.
class CCommandLineParser
{
public:
  void Parse(const char* const* argv, int argc);

  bool ExitRequested() const { return m_exitRequested; }
  int GetExitCode() const { return m_exitCode; }
  const CFileItemList& GetPlaylist() const { return m_playlist; }
  // Arguments that were ignored or name nothing, one line each, as printed
  // on standard error; the log is not open yet while parsing.
  const std::vector<std::string>& GetComplaints() const { return m_complaints; }

private:
  void ParseArg(const std::string& arg);
  void DisplayHelp();
  void DisplayVersion();
  void EnableDebugMode();
  void PlayPlaylist();
  void RequestExit(int code);
  void Complain(const std::string& text);

  bool m_testMode = false;
  bool m_exitRequested = false;
  int m_exitCode = 0;
  CFileItemList m_playlist;
  std::vector<std::string> m_complaints;
};
