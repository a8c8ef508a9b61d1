#pragma once

#include "player/streams/inputs/DVDInputStream.h"

#include <cstdint>
#include <map>
#include <string>

struct dvdnav_s;

// The navigator's own processing result beside the player's answers.
constexpr int NAVRESULT_DATA = 2;

// A stream as the player lists it.
struct NavigatorStreamInfo
{
  std::string name;
  std::string language; // ISO 639-2
  int channels = 0; // audio only
};

// The highlight of the current menu button: four colour indices into the
// disc's colour table, four alphas (0-15) and its rectangle.
struct NavigatorButtonHighlight
{
  int colour[4] = {};
  int alpha[4] = {};
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

// DVD-Video discs, folders and images through libdvdnav: plain 2048-byte
// program-stream blocks for the demuxer, every navigation event to the
// player. Player-less for disc identification. Read on the player thread;
// no lock of its own.
class CDVDInputStreamNavigator : public CDVDInputStream,
                                 public CDVDInputStream::IDisplayTime,
                                 public CDVDInputStream::IChapter,
                                 public CDVDInputStream::ISeekTime,
                                 public CDVDInputStream::IMenus
{
public:
  explicit CDVDInputStreamNavigator(IDVDPlayer* player);
  ~CDVDInputStreamNavigator() override;

  bool Open(const char* file, const std::string& content, bool contentLookup) override;
  void Close() override;
  int Read(uint8_t* buf, int bufSize) override;
  int64_t Seek(int64_t offset, int whence) override;
  bool Pause(double time) override;
  int64_t GetLength() override;
  int NextStream() override;
  int GetBlockSize() override { return 2048; }
  bool IsEOF() override;

  int GetTotalTime() override { return m_iTotalTime; }
  int GetTime() override { return m_iTime; }

  bool SeekTime(int milliseconds) override;

  int GetChapter() override { return m_iPart; }
  int GetChapterCount() override { return m_iPartCount; }
  void GetChapterName(std::string& name, int chapter = -1) override;
  int64_t GetChapterPos(int chapter = -1) override;
  bool SeekChapter(int chapter) override;

  void ActivateButton() override;
  void SelectButton(int button) override;
  int GetCurrentButton() override;
  int GetTotalButtons() override;
  void OnUp() override;
  void OnDown() override;
  void OnLeft() override;
  void OnRight() override;
  void OnMenu() override;
  void OnBack() override;
  void OnNext() override;
  void OnPrevious() override;
  bool OnMouseMove(const CPoint& point) override;
  bool OnMouseClick(const CPoint& point) override;
  bool HasMenu() override { return true; }
  bool IsInMenu() override { return m_bInMenu; }
  void SkipStill() override;
  double GetTimeStampCorrection() override;
  bool GetState(std::string& xmlstate) override { return GetNavigatorState(xmlstate); }
  bool SetState(const std::string& xmlstate) override { return SetNavigatorState(xmlstate); }

  bool GetNavigatorState(std::string& xmlstate);
  bool SetNavigatorState(const std::string& xmlstate);

  // Logical ids count the streams present in the current program chain.
  bool SetActiveAudioStream(int id);
  bool SetActiveSubtitleStream(int id);
  int GetActiveAudioStream();
  int GetActiveSubtitleStream();
  int GetAudioStreamCount();
  int GetSubTitleStreamCount();
  bool GetAudioStreamInfo(int id, NavigatorStreamInfo& info);
  bool GetSubtitleStreamInfo(int id, NavigatorStreamInfo& info);
  void EnableSubtitleStream(bool enable);
  bool IsSubtitleStreamEnabled();

  int ConvertAudioStreamId_ExternalToVRIN(int physical);
  int ConvertSubtitleStreamId_ExternalToVRIN(int physical);
  int ConvertAudioStreamId_VRINToExternal(int id);
  int ConvertSubtitleStreamId_VRINToExternal(int id);

  void CheckButtons();
  // buttonType 0 selected, 1 activated.
  bool GetCurrentButtonInfo(NavigatorButtonHighlight& highlight, int buttonType);
  float GetVideoAspectRatio();

  bool GetDVDTitleString(std::string& title);
  bool GetDVDSerialString(std::string& serial);

  // The disc path that libdvdnav opens for a path given to Open.
  static std::string DiscPath(const std::string& path);
  // The region mask for the region setting and the disc's region byte.
  static int RegionMask(int regionSetting, int discRegionByte);

private:
  enum HoldState
  {
    HOLD_NONE = 0,
    HOLD_HOLD,
    HOLD_SKIP,
    HOLD_SKIPPED
  };

  int ProcessBlock(uint8_t* buffer, int* count);
  void OnCellChange(const uint8_t* event);
  int OnNavPacket();
  int Player(void* data, int event);
  bool IsTitleDomain();
  bool AudioPresent(int physical);
  bool SubtitlePresent(int physical);
  int PhysicalAudio();
  int PhysicalSubtitle();
  // Writes system registers 1-3 (audio, subpicture, angle) through the
  // machine's own set command; a negative value leaves one as it is.
  bool SetSystemStreams(int audio, int subpicture, int angle);
  int UsableButtons();
  void SetLanguages();
  void ResetState();
  void RestorePending();

  IDVDPlayer* m_pDVDPlayer;
  dvdnav_s* m_dvdnav = nullptr;
  uint8_t* m_lastblock;
  int m_lastevent;
  int m_holdmode = HOLD_NONE;
  bool m_bEOF = false;
  bool m_bCheckButtons = false;
  bool m_bInMenu = false;
  int m_iTotalTime = 0;
  int m_iTime = 0;
  int64_t m_iCellStart = 0;
  int64_t m_iVobUnitStop = 0;
  int64_t m_iVobUnitCorrection = 0;
  int m_iTitle = 0;
  int m_iPart = 0;
  int m_iPartCount = 0;
  int m_iCell = 0;
  std::map<int, std::map<int, int64_t>> m_mapTitleChapters;
  // A resumed state's position and streams, waiting for the part to start;
  // -1: none.
  int64_t m_pendingBlock = -1;
  int m_pendingAudio = -1;
  int m_pendingSubtitle = -1;
  int m_pendingAngle = 0;
};
