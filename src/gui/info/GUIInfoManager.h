#pragma once

#include "application/lib/IMessageTarget.h"
#include "core/CriticalSection.h"
#include "core/Observer.h"
#include "gui/InfoBool.h"
#include "gui/info/GUIInfo.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class CFileItem;
class CGUIListItem;
struct PlayerInfoState;

namespace INFO
{
class CSkinVariableString;
}

// The payload (a heap CFileItem, owned by the message) becomes the current
// item; param1 1 takes only its music tag, 2 only its video tag.
constexpr uint32_t AppMsgUpdateCurrentItem = 0x10000002;
// Remote clients' reads, one message for a whole list of names (the
// message's params): the payload, a std::vector<bool> of the sender's, gets
// the condition of each name in order.
constexpr uint32_t AppMsgGetInfoBooleans = 0x10000001;

// Turns the info names of skins and scripts into info ids and ids into
// current texts, images, numbers and conditions; keeps the shared,
// cached conditions of every control. GUI thread, under the GUI lock; its
// own lock guards the registries for the messenger's and the application's
// calls.
class CGUIInfoManager : public MIVO::MESSAGING::IMessageTarget, public Observable
{
public:
  // Info names and parameters longer than this are refused: they come from
  // skins, scripts and remote clients.
  static constexpr std::size_t MaxNameLength = 4096;
  static constexpr std::size_t MaxParameterLength = 1024;
  // Infos nested in string and integer tests deeper than this are refused.
  static constexpr int MaxNesting = 8;
  // Distinct infos with parameters; scripts and remote clients could
  // otherwise grow the table without end.
  static constexpr std::size_t MaxMultiInfos = 100000;
  // Observers are told this when the current item changes.
  static constexpr int ObservableCurrentItem = 1;

  // Milliseconds of frame time.
  using Clock = std::function<unsigned int()>;

  CGUIInfoManager();
  explicit CGUIInfoManager(Clock clock);
  ~CGUIInfoManager() override;
  CGUIInfoManager(const CGUIInfoManager&) = delete;
  CGUIInfoManager& operator=(const CGUIInfoManager&) = delete;

  // The program's manager, made on first use; the other form never makes
  // it.
  static CGUIInfoManager& GetInstance();
  static CGUIInfoManager* GetCreatedInstance();

  int GetMessageMask() override;
  void OnApplicationMessage(MIVO::MESSAGING::AppMessage* message) override;

  // ---- conditions ----
  // Trimmed; null for an empty expression; one shared condition per
  // expression and context window.
  INFO::InfoPtr Register(const std::string& expression, int context = 0);
  bool EvaluateBool(const std::string& expression, int context = 0,
                    const CGUIListItem* item = nullptr);
  bool ConditionsChangedValues(const std::map<INFO::InfoPtr, bool>& conditions);
  // The value of one info id as a condition.
  bool GetBool(int condition, int context = 0, const CGUIListItem* item = nullptr);

  // ---- names to ids ----
  // The id of the text's one info label once its localized references are
  // expanded; 0 when it names none.
  int TranslateString(const std::string& text);
  int TranslateSingleString(const std::string& text, bool& listItemDependent);
  int TranslateSingleString(const std::string& text);

  // ---- values ----
  std::string GetLabel(int info, int context = 0, std::string* fallback = nullptr);
  std::string GetImage(int info, int context = 0, std::string* fallback = nullptr);
  bool GetInt(int& value, int info, int context = 0, const CGUIListItem* item = nullptr);
  std::string GetItemLabel(const CFileItem& item, int info, std::string* fallback = nullptr);
  std::string GetItemImage(const CFileItem& item, int info, std::string* fallback = nullptr);

  // ---- skin variables ----
  int TranslateSkinVariableString(const std::string& name, int context);
  // Takes the variable over; its id, 0 for none.
  int RegisterSkinVariableString(INFO::CSkinVariableString* variable);

  // Clears the label cache and the container-moving table, and marks every
  // condition stale.
  void ResetCache();
  // Everything the skin registered, at skin unload.
  void Clear();

  // ---- state other subsystems keep here ----
  void StoreNextWindowId(int window) { m_nextWindowId = window; }
  void StorePreviousWindowId(int window) { m_prevWindowId = window; }
  int GetNextWindowId() const { return m_nextWindowId; }
  int GetPreviousWindowId() const { return m_prevWindowId; }
  // A container's last move: 1 or 2 forward, -1 or -2 back.
  void SetContainerMoving(int id, int value);
  // Any thread: the playing item's streams changed.
  static void SetAVInfoChanged();
  static bool IsAVInfoChanged();
  // Each frame: once streams changed, their details are read again from the
  // player; the flag stays up while no player answers.
  void UpdateAVInfo();
  // Counts a drawn frame; the rate is recomputed once at least 1000 ms of
  // frame time have passed.
  void UpdateFPS();
  float GetFPS() const { return m_fps; }
  void SetShowInfo(bool show) { m_playerShowInfo = show; }
  void SetShowCodec(bool show) { m_playerShowCodec = show; }
  void ToggleShowInfo() { m_playerShowInfo = !m_playerShowInfo; }
  void ToggleShowCodec() { m_playerShowCodec = !m_playerShowCodec; }
  bool GetShowInfo() const { return m_playerShowInfo; }
  bool GetShowCodec() const { return m_playerShowCodec; }
  // Full-screen video keeps the time shown ("showtime").
  void SetShowTime(bool show) { m_playerShowTime = show; }
  bool GetShowTime() const { return m_playerShowTime; }
  // "player.displayafterseek" holds until timeout ms from now (0: off).
  void SetDisplayAfterSeek(unsigned int timeout = 2500, int seekOffset = 0);
  bool GetDisplayAfterSeek() const;
  void SetCurrentItem(const CFileItem& item);
  void ResetCurrentItem();
  const CFileItem& GetCurrentItem() const { return *m_currentFile; }

  // ---- what the libraries hold, asked once and kept ----
  // The kept answers by flag: 0 music, 2 movies, 4 tv shows, 5 music videos.
  static constexpr int LibraryFlagCount = 7;
  // Any thread: the video database sets its answers after each change.
  void SetLibraryFlag(int flag, bool value);
  // Any thread: every answer is asked again, as after a scan.
  void ResetLibraryBools();

  // A copy of outside text bounded for the log.
  static std::string LogText(const std::string& text);
  // The player, video-player and music-player infos the playing item's
  // state answers.
  static bool IsPlayerStateInfo(int info);

private:
  struct Segment
  {
    std::string name;
    std::vector<std::string> params;
  };

  int Translate(const std::string& text, bool& listItemDependent, int nesting);
  int TranslateListItem(const Segment& property, int container, int offset, unsigned int flags,
                        bool& listItemDependent);
  int TranslateContainer(const std::vector<Segment>& segments, bool& listItemDependent);
  int TranslateWindow(const std::vector<Segment>& segments);
  int TranslateControl(const std::vector<Segment>& segments);
  int TranslateSkin(const std::vector<Segment>& segments);
  int TranslateSystem(const std::vector<Segment>& segments);
  int TranslateTest(const std::vector<Segment>& segments, bool& listItemDependent, int nesting);
  int TranslatePending(const std::string& group, const std::string& name);
  int Pending(const std::string& name, int id);
  int AddMultiInfo(const GUIINFO::CGUIInfo& info);
  static bool Split(const std::string& text, std::vector<Segment>& segments);

  bool GetMultiInfoBool(const GUIINFO::CGUIInfo& info, int context, const CGUIListItem* item);
  // The list item is the one playing: its path and start are the current item's.
  bool IsPlayingItem(const CFileItem& item);
  std::string GetMultiInfoLabel(const GUIINFO::CGUIInfo& info, int context,
                                const CGUIListItem* item, bool preferImage);
  std::string LabelFor(int info, int context, const CGUIListItem* item);
  // An item's label (image false) or image of an info.
  std::string ItemValue(const CFileItem& item, int info, std::string* fallback, bool image);
  std::string ListItemValue(const CGUIListItem& item, int info, const std::string& key,
                            bool image) const;
  std::shared_ptr<CGUIListItem> ContainerItem(const GUIINFO::CGUIInfo& info, int context) const;
  bool ContainerMoving(int info, int container, int context) const;
  const INFO::CSkinVariableString* SkinVariable(int info) const;
  const GUIINFO::CGUIInfo* MultiInfo(int id) const;
  bool GetSkinBool(const GUIINFO::CGUIInfo& info) const;
  std::string GetSkinLabel(const GUIINFO::CGUIInfo& info) const;
  std::string GetSystemLabel(const GUIINFO::CGUIInfo& info) const;
  // The weather service's answer for one of the weather labels.
  static std::string WeatherLabel(int info);
  // System.Time and System.Date, formatted once a minute.
  std::string ClockLabel(const GUIINFO::CGUIInfo& info) const;
  // The machine's memory, network, processor and render system.
  std::string GetMachineLabel(int info) const;
  bool GetPlayerBool(int info) const;
  // Library.HasContent(...); an unknown answer is asked of the library.
  bool GetLibraryBool(int info);
  bool LibraryFlag(int flag, int content);
  bool GetPlayerInt(int& value, int info) const;
  std::string GetPlayerLabel(int info) const;
  // The stream's title, else the item's label, else its file name.
  std::string PlayerTitle(const PlayerInfoState& state) const;

  Clock m_clock;
  // Conditions reach the manager through this; it dies with the manager.
  std::shared_ptr<CGUIInfoManager*> m_self;
  mutable CCriticalSection m_critInfo;
  std::map<std::pair<std::string, int>, INFO::InfoPtr> m_bools;
  // A deque: records stay where they are while others are added.
  std::deque<GUIINFO::CGUIInfo> m_multiInfo;
  std::map<std::tuple<int, int, int, unsigned int, std::string, int>, int> m_multiInfoIds;
  std::vector<std::unique_ptr<INFO::CSkinVariableString>> m_skinVariableStrings;
  std::map<std::pair<int, int>, std::string> m_labelCache;
  struct CClockLabel
  {
    int64_t minute = -1; // of the real-time clock, in minutes since 1970
    std::string text;
  };
  // By label, format argument and regional formats.
  mutable std::map<std::string, CClockLabel> m_clockLabels;
  std::map<int, int> m_containerMoves;
  std::set<std::string> m_pendingLogged;
  std::unique_ptr<CFileItem> m_currentFile;
  // -1 unknown, else 0 or 1.
  std::array<std::atomic<int>, LibraryFlagCount> m_libraryFlags;

  int m_nextWindowId;
  int m_prevWindowId;
  bool m_playerShowInfo = false;
  bool m_playerShowCodec = false;
  bool m_playerShowTime = false;
  unsigned int m_afterSeekTimeout = 0;
  int m_seekOffset = 0;

  unsigned int m_frameCounter = 0;
  unsigned int m_lastFPSTime = 0;
  bool m_fpsStarted = false;
  float m_fps = 0.0f;
};
