/*
 * Forwards each call to the libbluray function of the same name, so that callers depend on a
 * virtual class instead of the library's headers. The leading :: in each body picks the global
 * function; without it the method would call itself. Most methods pass arguments and results
 * through untouched. Disc information and events are the exception: they are copied between the
 * library's structures and the plain ones declared in the header. The object holds no state, so
 * the caller keeps the disc pointer and passes it to each call.
 */
#include "filesystem/protocols/DllLibbluray.h"

#include <libbluray/bluray.h>
#include <libbluray/filesystem.h>
#include <libbluray/log_control.h>

// Closes no disc: a pointer obtained from bd_open must be given to bd_close by its holder.
DllLibbluray::~DllLibbluray() = default;

// Takes no disc, so the opener applies to the library as a whole and not to this object alone. The
// previous opener, which the library returns, is dropped.
void DllLibbluray::bd_register_dir(DirOpener opener)
{
  ::bd_register_dir(opener);
}

void DllLibbluray::bd_register_file(FileOpener opener)
{
  ::bd_register_file(opener);
}

void DllLibbluray::bd_set_debug_handler(LogHandler handler)
{
  ::bd_set_debug_handler(handler);
}

void DllLibbluray::bd_set_debug_mask(uint32_t mask)
{
  ::bd_set_debug_mask(mask);
}

bluray* DllLibbluray::bd_open(const char* devicePath, const char* keyFile)
{
  return ::bd_open(devicePath, keyFile);
}

// Builds the disc's title list and returns its length. Title indexes used by bd_get_title_info and
// bd_select_title refer to this list, so this call comes first.
uint32_t DllLibbluray::bd_get_titles(bluray* disc, uint8_t flags, uint32_t minimumLength)
{
  return ::bd_get_titles(disc, flags, minimumLength);
}

// The caller owns the result and returns it through bd_free_title_info.
bd_title_info* DllLibbluray::bd_get_title_info(bluray* disc, uint32_t title, unsigned angle)
{
  return ::bd_get_title_info(disc, title, angle);
}

void DllLibbluray::bd_free_title_info(bd_title_info* info)
{
  ::bd_free_title_info(info);
}

void DllLibbluray::bd_close(bluray* disc)
{
  ::bd_close(disc);
}

// Takes the number of a playlist on the disc, not an index into the title list. The result is
// freed with bd_free_title_info as well.
bd_title_info* DllLibbluray::bd_get_playlist_info(bluray* disc, uint32_t playlist, unsigned angle)
{
  return ::bd_get_playlist_info(disc, playlist, angle);
}

int64_t DllLibbluray::bd_seek(bluray* disc, uint64_t position)
{
  return ::bd_seek(disc, position);
}

int64_t DllLibbluray::bd_seek_time(bluray* disc, uint64_t tick)
{
  return ::bd_seek_time(disc, tick);
}

// Reads from the selected title or playlist, so one has to be selected beforehand.
int DllLibbluray::bd_read(bluray* disc, unsigned char* buffer, int length)
{
  return ::bd_read(disc, buffer, length);
}

int64_t DllLibbluray::bd_seek_chapter(bluray* disc, unsigned chapter)
{
  return ::bd_seek_chapter(disc, chapter);
}

// Only looks the position up; bd_seek_chapter is the call that moves there.
int64_t DllLibbluray::bd_chapter_pos(bluray* disc, unsigned chapter)
{
  return ::bd_chapter_pos(disc, chapter);
}

uint32_t DllLibbluray::bd_get_current_chapter(bluray* disc)
{
  return ::bd_get_current_chapter(disc);
}

int64_t DllLibbluray::bd_seek_mark(bluray* disc, unsigned mark)
{
  return ::bd_seek_mark(disc, mark);
}

int DllLibbluray::bd_select_playlist(bluray* disc, uint32_t playlist)
{
  return ::bd_select_playlist(disc, playlist);
}

int DllLibbluray::bd_select_title(bluray* disc, uint32_t title)
{
  return ::bd_select_title(disc, title);
}

int DllLibbluray::bd_select_angle(bluray* disc, unsigned angle)
{
  return ::bd_select_angle(disc, angle);
}

void DllLibbluray::bd_seamless_angle_change(bluray* disc, unsigned angle)
{
  ::bd_seamless_angle_change(disc, angle);
}

uint64_t DllLibbluray::bd_get_title_size(bluray* disc)
{
  return ::bd_get_title_size(disc);
}

uint32_t DllLibbluray::bd_get_current_title(bluray* disc)
{
  return ::bd_get_current_title(disc);
}

unsigned DllLibbluray::bd_get_current_angle(bluray* disc)
{
  return ::bd_get_current_angle(disc);
}

uint64_t DllLibbluray::bd_tell(bluray* disc)
{
  return ::bd_tell(disc);
}

uint64_t DllLibbluray::bd_tell_time(bluray* disc)
{
  return ::bd_tell_time(disc);
}

uint32_t DllLibbluray::bd_get_debug_mask()
{
  return ::bd_get_debug_mask();
}

// Copies the fields the players use, because the library's record belongs to the disc object and
// must not be freed by the caller. On false, info is left as it was.
bool DllLibbluray::bd_get_disc_info(bluray* disc, DllBlurayDiscInfo& info)
{
  const BLURAY_DISC_INFO* disc_info = ::bd_get_disc_info(disc);
  if (!disc_info)
    return false;
  info.blurayDetected = disc_info->bluray_detected;
  info.firstPlaySupported = disc_info->first_play_supported;
  info.topMenuSupported = disc_info->top_menu_supported;
  info.numHdmvTitles = disc_info->num_hdmv_titles;
  info.numBdjTitles = disc_info->num_bdj_titles;
  info.numUnsupportedTitles = disc_info->num_unsupported_titles;
  info.aacsDetected = disc_info->aacs_detected;
  info.libaacsDetected = disc_info->libaacs_detected;
  info.aacsHandled = disc_info->aacs_handled;
  info.bdplusDetected = disc_info->bdplus_detected;
  info.libbdplusDetected = disc_info->libbdplus_detected;
  info.bdplusHandled = disc_info->bdplus_handled;
  return true;
}

// A null event is passed on as null and not replaced by a local record, since the library treats
// that call differently.
int DllLibbluray::bd_get_event(bluray* disc, DllBlurayEvent* event)
{
  if (!event)
    return ::bd_get_event(disc, nullptr);
  // The library fills its own record type, whose two fields are then copied out whatever the
  // result was.
  BD_EVENT library;
  const int result = ::bd_get_event(disc, &library);
  event->event = library.event;
  event->param = library.param;
  return result;
}

int DllLibbluray::bd_play(bluray* disc)
{
  return ::bd_play(disc);
}

// Unlike in bd_get_event, event must not be null: it is read before the call and written after it.
// Its incoming values seed the library's record, so a field the library leaves alone comes back
// unchanged.
int DllLibbluray::bd_read_ext(bluray* disc, unsigned char* buffer, int length,
                              DllBlurayEvent* event)
{
  BD_EVENT library = {event->event, event->param};
  const int result = ::bd_read_ext(disc, buffer, length, &library);
  event->event = library.event;
  event->param = library.param;
  return result;
}

int DllLibbluray::bd_read_skip_still(bluray* disc)
{
  return ::bd_read_skip_still(disc);
}

int DllLibbluray::bd_user_input(bluray* disc, int64_t pts, uint32_t key)
{
  return ::bd_user_input(disc, pts, key);
}

int DllLibbluray::bd_set_player_setting(bluray* disc, uint32_t setting, uint32_t value)
{
  return ::bd_set_player_setting(disc, setting, value);
}

int DllLibbluray::bd_set_player_setting_str(bluray* disc, uint32_t setting, const char* value)
{
  return ::bd_set_player_setting_str(disc, setting, value);
}

// The library passes handle back as the first argument of proc, so whatever it points to must stay
// valid while proc is registered.
void DllLibbluray::bd_register_overlay_proc(bluray* disc, void* handle, OverlayProc proc)
{
  ::bd_register_overlay_proc(disc, handle, proc);
}

int DllLibbluray::bd_menu_call(bluray* disc, int64_t pts)
{
  return ::bd_menu_call(disc, pts);
}

int DllLibbluray::bd_mouse_select(bluray* disc, int64_t pts, uint16_t x, uint16_t y)
{
  return ::bd_mouse_select(disc, pts, x, y);
}
