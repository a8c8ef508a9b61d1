#pragma once

#include <cstdint>

// libbluray's own types, opaque here.
struct bluray;
struct bd_title_info;
struct bd_dir_s;
struct bd_file_s;
struct bd_overlay_s;

// The library's event record, field for field.
struct DllBlurayEvent
{
  uint32_t event = 0;
  uint32_t param = 0;
};

// What the players read of the library's disc information.
struct DllBlurayDiscInfo
{
  bool blurayDetected = false;
  bool firstPlaySupported = false;
  bool topMenuSupported = false;
  uint32_t numHdmvTitles = 0;
  uint32_t numBdjTitles = 0;
  uint32_t numUnsupportedTitles = 0;
  bool aacsDetected = false;
  bool libaacsDetected = false;
  bool aacsHandled = false;
  bool bdplusDetected = false;
  bool libbdplusDetected = false;
  bool bdplusHandled = false;
};

// The calls of libbluray that the Blu-ray folder and the Blu-ray input stream
// make, one object per listing or stream. The library is opened on first use
// (BlurayLibrary.cpp); each call is virtual so that tests can stand in for a
// disc.
class DllLibbluray
{
public:
  using DirOpener = bd_dir_s* (*)(const char* dirname);
  using FileOpener = bd_file_s* (*)(const char* filename, const char* mode);
  using LogHandler = void (*)(const char* message);
  using OverlayProc = void (*)(void* handle, const bd_overlay_s* overlay);

  DllLibbluray() = default;
  virtual ~DllLibbluray();
  DllLibbluray(const DllLibbluray&) = delete;
  DllLibbluray& operator=(const DllLibbluray&) = delete;

  // Whether the library can be used: false when it cannot be opened (the log
  // names it).
  virtual bool Load();

  virtual void bd_register_dir(DirOpener opener);
  virtual void bd_register_file(FileOpener opener);
  virtual void bd_set_debug_handler(LogHandler handler);
  virtual void bd_set_debug_mask(uint32_t mask);
  // Null when the disc root cannot be opened.
  virtual bluray* bd_open(const char* devicePath, const char* keyFile);
  virtual uint32_t bd_get_titles(bluray* disc, uint8_t flags, uint32_t minimumLength);
  // Null when the title cannot be read.
  virtual bd_title_info* bd_get_title_info(bluray* disc, uint32_t title, unsigned angle);
  virtual void bd_free_title_info(bd_title_info* info);
  virtual void bd_close(bluray* disc);

  // Null when the playlist cannot be read.
  virtual bd_title_info* bd_get_playlist_info(bluray* disc, uint32_t playlist, unsigned angle);
  virtual int64_t bd_seek(bluray* disc, uint64_t position);
  virtual int64_t bd_seek_time(bluray* disc, uint64_t tick);
  virtual int bd_read(bluray* disc, unsigned char* buffer, int length);
  virtual int64_t bd_seek_chapter(bluray* disc, unsigned chapter);
  virtual int64_t bd_chapter_pos(bluray* disc, unsigned chapter);
  virtual uint32_t bd_get_current_chapter(bluray* disc);
  virtual int64_t bd_seek_mark(bluray* disc, unsigned mark);
  virtual int bd_select_playlist(bluray* disc, uint32_t playlist);
  virtual int bd_select_title(bluray* disc, uint32_t title);
  virtual int bd_select_angle(bluray* disc, unsigned angle);
  virtual void bd_seamless_angle_change(bluray* disc, unsigned angle);
  virtual uint64_t bd_get_title_size(bluray* disc);
  virtual uint32_t bd_get_current_title(bluray* disc);
  virtual unsigned bd_get_current_angle(bluray* disc);
  virtual uint64_t bd_tell(bluray* disc);
  virtual uint64_t bd_tell_time(bluray* disc);
  virtual uint32_t bd_get_debug_mask();
  // False when the disc has no information.
  virtual bool bd_get_disc_info(bluray* disc, DllBlurayDiscInfo& info);
  // Null event: the library starts queueing events. 0 when none is queued.
  virtual int bd_get_event(bluray* disc, DllBlurayEvent* event);
  virtual int bd_play(bluray* disc);
  virtual int bd_read_ext(bluray* disc, unsigned char* buffer, int length, DllBlurayEvent* event);
  virtual int bd_read_skip_still(bluray* disc);
  virtual int bd_user_input(bluray* disc, int64_t pts, uint32_t key);
  virtual int bd_set_player_setting(bluray* disc, uint32_t setting, uint32_t value);
  virtual int bd_set_player_setting_str(bluray* disc, uint32_t setting, const char* value);
  virtual void bd_register_overlay_proc(bluray* disc, void* handle, OverlayProc proc);
  virtual int bd_menu_call(bluray* disc, int64_t pts);
  virtual int bd_mouse_select(bluray* disc, int64_t pts, uint16_t x, uint16_t y);
};
