#pragma once

#include "items/FileItemList.h"

#include <string>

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

private:
  void ParseArg(const std::string& arg);
  void DisplayHelp();
  void DisplayVersion();
  void EnableDebugMode();
  void PlayPlaylist();
  void RequestExit(int code);

  bool m_testMode = false;
  bool m_exitRequested = false;
  int m_exitCode = 0;
  CFileItemList m_playlist;
};
