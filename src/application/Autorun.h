#pragma once

#include "settings/lib/Setting.h"

#include <string>

class CSetting;

namespace MEDIA_DETECT
{

// What plays when a disc is inserted or the user asks to play it: audio CDs
// go to the music playlist (or the ripper), DVD, Blu-ray, HD DVD and Video
// CD layouts are recognised by their folders, and any other disc has its
// video files, else its music files, queued. GUI thread only.
class CAutorun
{
public:
  CAutorun() = default;
  virtual ~CAutorun() = default;

  // The media manager's entry for a newly added source. Nothing runs while
  // something plays, a modal dialog is open or the login screen shows.
  static void ExecuteAutorun(const std::string& path);
  // From any thread: ExecuteAutorun runs on the main thread through the
  // messenger.
  static void PostAutorun(const std::string& path);

  // True when playback started.
  static bool PlayDisc(const std::string& path, bool bypassSettings, bool startFromBeginning);
  // Asks whether to resume when the disc has a resume point, then plays it
  // with the settings bypassed.
  static bool PlayDiscAskResume(const std::string& path = "");
  static bool CanResumePlayDVD(const std::string& path);

  // The recogniser over the disc's folder at path and, through it, its
  // subfolders; public for its tests. `addedToMusic` counts the tracks
  // queued in the music playlist. On the GUI thread each listing runs in
  // the background behind the busy dialog.
  static bool RunDisc(const std::string& path, int& addedToMusic, bool root, bool bypassSettings,
                      bool startFromBeginning);

  // The options of "audiocds.autoaction" ("audiocdactions").
  static void SettingOptionAudioCdActionsFiller(const CSetting* setting,
                                                IntegerSettingOptions& list, int& current,
                                                void* data);

  // How deep the recogniser goes below the disc's root, and how many
  // folders it lists at most: the disc's own layouts are two or three
  // levels deep, and a crafted disc may loop.
  static constexpr int MaxFolderDepth = 16;
  static constexpr int MaxFolders = 4096;

private:
  struct Walk;
  static bool RunDisc(const std::string& path, int& addedToMusic, bool root, bool bypassSettings,
                      bool startFromBeginning, Walk& walk, int depth);
};

} // namespace MEDIA_DETECT
