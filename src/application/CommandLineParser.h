#pragma once

#include "items/FileItemList.h"

#include <string>

// What the command line changes in subsystems built after it; the
// application fills it before parsing. An empty slot means the subsystem is
// not there yet: that step is skipped (the advanced settings and the play
// request are always handled here).
struct CommandLineServices
{
  // Application object: the stand-alone flag ("--standalone").
  void (*setStandAlone)(bool standalone) = nullptr;
  // Application object: the platform-directories flag ("-p").
  void (*setPlatformDirectories)(bool enabled) = nullptr;
  // Application object: the test-mode flag ("--test" before a file name).
  void (*setTestMode)(bool enabled) = nullptr;
  // Input manager: stops and disconnects the IR remote client ("-n").
  void (*stopRemoteClient)() = nullptr;

  // Playlist player, playlist 0 being the music playlist.
  int (*getPlaylistSize)(int playlist) = nullptr;
  void (*addToPlaylist)(int playlist, const CFileItemList& items) = nullptr;
  bool (*isShuffled)(int playlist) = nullptr;
  void (*shufflePlaylist)(int playlist, int fromIndex) = nullptr;
  int (*getCurrentPlaylist)() = nullptr;
  void (*setCurrentPlaylist)(int playlist) = nullptr;
  // Forgets that a first file has been played.
  void (*clearPlayedFirstFile)() = nullptr;
  // Party mode manager: whether it is on, and switching it off (which logs).
  bool (*isPartyModeEnabled)() = nullptr;
  void (*disablePartyMode)() = nullptr;

  // The "-d" delay. Null: the calling thread sleeps.
  void (*sleepSeconds)(unsigned seconds) = nullptr;
};

// Turns the process arguments into start-up flags and a playlist to play.
// Help and version end the run: the process entry asks ExitRequested after
// Parse and returns GetExitCode.
class CCommandLineParser
{
public:
  explicit CCommandLineParser(const CommandLineServices& services = CommandLineServices());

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

  CommandLineServices m_services;
  bool m_testMode = false;
  bool m_exitRequested = false;
  int m_exitCode = 0;
  CFileItemList m_playlist;
};
