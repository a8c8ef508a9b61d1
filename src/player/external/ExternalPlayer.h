#pragma once

#include "core/Thread.h"
#include "player/IPlayer.h"

#include <atomic>
#include <string>
#include <sys/types.h>
#include <vector>

class TiXmlElement;

// Plays an item by starting another program and waiting for its end.
class CExternalPlayer : public IPlayer, public CThread
{
public:
  enum WARP_CURSOR
  {
    WARP_NONE = 0,
    WARP_TOP_LEFT,
    WARP_TOP_RIGHT,
    WARP_BOTTOM_RIGHT,
    WARP_BOTTOM_LEFT,
    WARP_CENTER
  };

  explicit CExternalPlayer(IPlayerCallback& callback);
  ~CExternalPlayer() override;

  bool Initialize(const TiXmlElement* config);
  bool OpenFile(const CFileItem& file, const CPlayerStartOptions& options) override;
  void CloseFile(bool reopen = false) override;
  bool IsPlaying() const override { return m_bIsPlaying; }
  void Pause() override {}
  bool IsPaused() const override { return false; }
  bool HasVideo() const override { return true; }
  bool HasAudio() const override { return false; }
  bool CanSeek() override { return false; }
  void Seek(bool, bool, bool) override {}
  float GetPercentage() override;
  void GetAudioInfo(std::string& info) override { info = "CExternalPlayer:GetAudioInfo"; }
  void GetVideoInfo(std::string& info) override { info = "CExternalPlayer:GetVideoInfo"; }
  void GetGeneralInfo(std::string& info) override { info = "CExternalPlayer:GetGeneralInfo"; }
  int64_t GetTime() override;
  int64_t GetTotalTime() override { return static_cast<int64_t>(m_totalTime) * 1000; }
  void SetSpeed(int speed) override { m_speed = speed; }
  std::string GetPlayerState() override { return ""; }
  bool SetPlayerState(const std::string&) override { return true; }

  // Starts the program with the arguments and waits for it to end.
  virtual bool ExecuteApp(const std::string& program, const std::vector<std::string>& args);

  // The program's arguments for a file: the template split at blanks and
  // quotes, each placeholder filled as one whole argument.
  static std::vector<std::string> BuildArguments(const std::string& argsTemplate,
                                                 const std::string& mainFile,
                                                 const std::string& archiveContent);
  // The file name after the replacers of the list.
  // shown, when given, is a redacted form of the name that gets the same
  // rewrite and is the one logged.
  static std::string ApplyReplacers(const std::vector<std::string>& replacers, std::string mainFile,
                                    std::string* shown = nullptr);

  const std::vector<std::string>& Replacers() const { return m_filenameReplacers; }
  int WarpCursor() const { return m_warpcursor; }
  int PlayCountMinimumTime() const { return m_playCountMinTime; }
  bool HideConsole() const { return m_hideconsole; }
  bool IsLauncher() const { return m_islauncher; }

protected:
  void Process() override;

private:
  void GetCustomRegexpReplacers(const TiXmlElement* replacers);

  IPlayerCallback& m_callback;
  std::atomic<bool> m_bAbortRequest{false};
  std::atomic<bool> m_bIsPlaying{false};
  std::atomic<unsigned int> m_playbackStartTime{0};
  std::atomic<int> m_speed{1};
  int m_totalTime = 1; // s
  std::atomic<int> m_time{0};
  std::string m_launchFilename;
  std::atomic<pid_t> m_process{0};
  bool m_dialogOpen = false;

  std::string m_filename;
  std::string m_args;
  bool m_hideconsole = false;
  bool m_hidevrin = false;
  bool m_islauncher = false;
  bool m_playOneStackItem = false;
  int m_warpcursor = WARP_NONE;
  int m_playCountMinTime = 10;
  std::vector<std::string> m_filenameReplacers;
  std::vector<std::string> m_shownArgs; // args with the credentials hidden, for the log
};
