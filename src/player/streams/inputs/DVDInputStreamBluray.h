#pragma once

#include "filesystem/protocols/DllLibbluray.h"
#include "player/streams/inputs/DVDInputStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A bitmap of a Blu-ray graphics plane: one palette index a pixel and the
// plane's palette as 0xAARRGGBB.
struct BlurayOverlayImage
{
  std::vector<uint8_t> data;
  int linesize = 0;
  std::vector<uint32_t> palette;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int sourceWidth = 0;
  int sourceHeight = 0;
};

// What a flush or close of the graphics hands the player (message 0): the
// images of both planes, presentation graphics first. Valid during the
// callback; the player keeps the images it shows by their shared pointers.
struct BlurayOverlayGroup
{
  bool forced = true;
  double startTime = 0.0; // 90 kHz ticks
  double stopTime = 0.0;
  std::vector<std::shared_ptr<const BlurayOverlayImage>> images;
};

// Blu-ray discs, folders, images and single playlists through libbluray:
// a playlist's transport stream, or, in navigation mode, the disc's own
// program with its events and menu graphics. Read on the player thread; the
// overlay callback runs inside the library's reads. No lock of its own.
class CDVDInputStreamBluray : public CDVDInputStream,
                              public CDVDInputStream::IDisplayTime,
                              public CDVDInputStream::IChapter,
                              public CDVDInputStream::ISeekTime,
                              public CDVDInputStream::IMenus
{
public:
  explicit CDVDInputStreamBluray(IDVDPlayer* player);
  // With a binding of the caller's (a test's stand-in for the library).
  CDVDInputStreamBluray(IDVDPlayer* player, std::unique_ptr<DllLibbluray> dll);
  ~CDVDInputStreamBluray() override;

  bool Open(const char* file, const std::string& content, bool contentLookup) override;
  void Close() override;
  int Read(uint8_t* buf, int bufSize) override;
  int64_t Seek(int64_t offset, int whence) override;
  bool Pause(double time) override;
  int64_t GetLength() override;
  std::string& GetContent() override { return m_mpegts; }
  int NextStream() override;
  void Abort() override;
  int GetBlockSize() override { return 6144; }
  bool IsEOF() override { return false; }

  int GetTotalTime() override;
  int GetTime() override;

  bool SeekTime(int milliseconds) override;

  int GetChapter() override;
  int GetChapterCount() override;
  void GetChapterName(std::string& name, int chapter = -1) override;
  int64_t GetChapterPos(int chapter = -1) override;
  bool SeekChapter(int chapter) override;

  void ActivateButton() override;
  void SelectButton(int button) override;
  int GetCurrentButton() override { return 0; }
  int GetTotalButtons() override { return 0; }
  void OnUp() override;
  void OnDown() override;
  void OnLeft() override;
  void OnRight() override;
  void OnMenu() override;
  void OnBack() override;
  void OnNext() override {}
  void OnPrevious() override {}
  bool OnMouseMove(const CPoint& point) override;
  bool OnMouseClick(const CPoint& point) override;
  bool HasMenu() override { return m_navmode; }
  bool IsInMenu() override;
  void SkipStill() override;
  double GetTimeStampCorrection() override { return 0.0; }
  bool GetState(std::string& xmlstate) override;
  bool SetState(const std::string& xmlstate) override;

  // The language of a stream of the current clip, three letters and a zero;
  // unchanged when the pid is not the clip's.
  void GetStreamInfo(int pid, char* language);

  // The overlay callback the library calls.
  static void OverlayCallback(void* handle, const bd_overlay_s* overlay);
  static void Logger(const char* message);
  // libbluray's file and folder openers over the virtual file system.
  static DllLibbluray::DirOpener DirOpener();
  static DllLibbluray::FileOpener FileOpener();
  // The library's palette entry as 0xAARRGGBB.
  static uint32_t PaletteToArgb(uint8_t y, uint8_t cr, uint8_t cb, uint8_t t);

  // The disc root and the file name that Open takes from a path.
  static void SplitPath(const std::string& path, std::string& root, std::string& filename);

  // What the tests look at.
  bool IsNavigationMode() const { return m_navmode; }
  int GetHoldState() const { return m_hold; }
  const std::vector<std::shared_ptr<const BlurayOverlayImage>>& GetPlane(int plane) const
  {
    return m_planes[plane].images;
  }

  enum HoldState
  {
    HOLD_NONE = 0,
    HOLD_HELD,
    HOLD_DATA,
    HOLD_STILL,
    HOLD_ERROR,
    HOLD_EXIT
  };

private:
  struct Plane
  {
    std::vector<std::shared_ptr<const BlurayOverlayImage>> images;
    std::vector<uint32_t> palette; // the last one drawn with
    int width = 0;
    int height = 0;
  };

  void OnOverlay(const bd_overlay_s* overlay);
  void ClearRectangle(Plane& plane, int x, int y, int w, int h);
  void FlushOverlays(int64_t pts);
  void ProcessEvent();
  bd_title_info* GetMainTitle();
  bd_title_info* GetPlaylistTitle(const std::string& filename);
  void SetPlayerSettings();
  void SendKey(uint32_t key);
  void FreeTitle();

  IDVDPlayer* m_player;
  std::unique_ptr<DllLibbluray> m_dll;
  bluray* m_bd = nullptr;
  bd_title_info* m_title = nullptr;
  std::string m_mpegts = "video/x-mpegts";
  int m_playlist = -1;
  int m_clip = -1;
  int m_angle = 0;
  bool m_menu = false;
  bool m_navmode = false;
  Plane m_planes[2];
  int m_hold = HOLD_NONE;
  std::unique_ptr<DllBlurayEvent> m_event;
};
