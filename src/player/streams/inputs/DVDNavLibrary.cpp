// libdvdnav and libdvdread, loaded on first use: only DVD-Video needs them.
// This file gives the DVD navigator input the entry points it calls, each
// forwarding to its library opened privately (RTLD_LOCAL) the first time one
// is needed.

#include "core/LazyLibrary.h"

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

// Exported by libdvdnav 6.1 but declared in no public header.
extern "C"
{
  // Turns a playback time from the disc's tables, held as BCD digits, into 90 kHz ticks, so one
  // second gives 90000. No public header declares the function, so the compiler cannot notice a
  // mismatch with the library: the types here have to be kept in step with it by hand. The extern
  // "C" block keeps the name unmangled, as a C library exports it, and the forwarder near the end
  // of the file has to repeat this signature. Its fallback is 0, which a caller cannot tell from a
  // real time of zero.
  int64_t dvdnav_convert_time(dvd_time_t* time);
  // Seeks by time, where dvdnav_sector_search seeks by sector. The ticks are unsigned, so a caller
  // that computes a relative target has to stop at zero itself: -1 would arrive as
  // 18446744073709551615. Unlike dvdnav_convert_time this call reports through a status, and its
  // fallback DVDNAV_STATUS_ERR makes a missing library look like a refused seek.
  dvdnav_status_t dvdnav_jump_to_sector_by_time(dvdnav_t* self, uint64_t ticks, int32_t mode);
}

// The two libraries are separate: Navigator serves the dvdnav_ calls, Reader the four DVD and ifo
// calls. A new entry needs the macro of the library that exports it, with its arguments in the
// order of its parameters. The failure value follows the meaning of the result: the stream queries
// give -1 because 0 is a valid stream number, the domain queries 0 for "not in that domain", and
// dvdnav_err_to_string a literal, so that a log line has text to print. Where a call fills output
// pointers, check its return value before reading them.
LAZY_LIBRARY(Navigator, PEMTAR_DVDNAV_LIBRARY, "DVD")
LAZY_LIBRARY(Reader, PEMTAR_DVDREAD_LIBRARY, "DVD")

// Without the library a call fails as the library's own calls fail:
// DVDNAV_STATUS_ERR, null, -1 for a stream number, or nothing.
#define DVDNAV_FORWARD(result, name, failure, params, args)                                        \
  LAZY_FORWARD(Navigator(), result, name, failure, params, args)
#define DVDREAD_FORWARD(result, name, failure, params, args)                                       \
  LAZY_FORWARD(Reader(), result, name, failure, params, args)
#define DVDREAD_FORWARD_VOID(name, params, args) LAZY_FORWARD_VOID(Reader(), name, params, args)

DVDREAD_FORWARD(dvd_reader_t*, DVDOpen, nullptr, (const char* path), (path))
DVDREAD_FORWARD_VOID(DVDClose, (dvd_reader_t * reader), (reader))
DVDREAD_FORWARD(ifo_handle_t*, ifoOpen, nullptr, (dvd_reader_t * reader, int title),
                (reader, title))
DVDREAD_FORWARD_VOID(ifoClose, (ifo_handle_t * ifo), (ifo))

DVDNAV_FORWARD(dvdnav_status_t, dvdnav_angle_change, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, int32_t angle), (self, angle))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_button_activate, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, pci_t* pci), (self, pci))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_button_activate_cmd, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, int32_t button, vm_cmd_t* cmd), (self, button, cmd))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_button_select, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, pci_t* pci, int32_t button), (self, pci, button))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_close, DVDNAV_STATUS_ERR, (dvdnav_t * self), (self))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_current_title_info, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, int32_t* title, int32_t* part), (self, title, part))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_current_title_program, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, int32_t* title, int32_t* pgcn, int32_t* pgn),
               (self, title, pgcn, pgn))
DVDNAV_FORWARD(uint32_t, dvdnav_describe_title_chapters, 0,
               (dvdnav_t * self, int32_t title, uint64_t** times, uint64_t* duration),
               (self, title, times, duration))
DVDNAV_FORWARD(const char*, dvdnav_err_to_string, "libdvdnav is not available", (dvdnav_t * self),
               (self))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_free_cache_block, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, unsigned char* buf), (self, buf))
DVDNAV_FORWARD(int8_t, dvdnav_get_active_audio_stream, -1, (dvdnav_t * self), (self))
DVDNAV_FORWARD(int8_t, dvdnav_get_active_spu_stream, -1, (dvdnav_t * self), (self))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_get_angle_info, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, int32_t* current, int32_t* count), (self, current, count))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_get_audio_attr, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, uint8_t stream, audio_attr_t* attr), (self, stream, attr))
DVDNAV_FORWARD(int8_t, dvdnav_get_audio_logical_stream, -1, (dvdnav_t * self, uint8_t stream),
               (self, stream))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_get_current_highlight, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, int32_t* button), (self, button))
DVDNAV_FORWARD(dsi_t*, dvdnav_get_current_nav_dsi, nullptr, (dvdnav_t * self), (self))
DVDNAV_FORWARD(pci_t*, dvdnav_get_current_nav_pci, nullptr, (dvdnav_t * self), (self))
DVDNAV_FORWARD(int64_t, dvdnav_get_current_time, 0, (dvdnav_t * self), (self))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_get_highlight_area, DVDNAV_STATUS_ERR,
               (pci_t * pci, int32_t button, int32_t mode, dvdnav_highlight_area_t* highlight),
               (pci, button, mode, highlight))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_get_next_cache_block, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, uint8_t** buf, int32_t* event, int32_t* len),
               (self, buf, event, len))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_get_number_of_parts, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, int32_t title, int32_t* parts), (self, title, parts))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_get_position, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, uint32_t* pos, uint32_t* len), (self, pos, len))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_get_serial_string, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, const char** serial), (self, serial))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_get_spu_attr, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, uint8_t stream, subp_attr_t* attr), (self, stream, attr))
DVDNAV_FORWARD(int8_t, dvdnav_get_spu_logical_stream, -1, (dvdnav_t * self, uint8_t stream),
               (self, stream))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_get_title_string, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, const char** title), (self, title))
DVDNAV_FORWARD(uint8_t, dvdnav_get_video_aspect, 0, (dvdnav_t * self), (self))
DVDNAV_FORWARD(uint8_t, dvdnav_get_video_scale_permission, 0, (dvdnav_t * self), (self))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_go_up, DVDNAV_STATUS_ERR, (dvdnav_t * self), (self))
DVDNAV_FORWARD(int8_t, dvdnav_is_domain_vmgm, 0, (dvdnav_t * self), (self))
DVDNAV_FORWARD(int8_t, dvdnav_is_domain_vts, 0, (dvdnav_t * self), (self))
DVDNAV_FORWARD(int8_t, dvdnav_is_domain_vtsm, 0, (dvdnav_t * self), (self))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_left_button_select, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, pci_t* pci), (self, pci))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_lower_button_select, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, pci_t* pci), (self, pci))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_menu_call, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, DVDMenuID_t menu), (self, menu))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_mouse_activate, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, pci_t* pci, int32_t x, int32_t y), (self, pci, x, y))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_mouse_select, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, pci_t* pci, int32_t x, int32_t y), (self, pci, x, y))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_next_pg_search, DVDNAV_STATUS_ERR, (dvdnav_t * self), (self))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_open, DVDNAV_STATUS_ERR,
               (dvdnav_t * *dest, const char* path), (dest, path))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_part_play, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, int32_t title, int32_t part), (self, title, part))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_prev_pg_search, DVDNAV_STATUS_ERR, (dvdnav_t * self), (self))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_right_button_select, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, pci_t* pci), (self, pci))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_sector_search, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, int64_t offset, int32_t origin), (self, offset, origin))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_set_PGC_positioning_flag, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, int32_t flag), (self, flag))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_menu_language_select, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, char* code), (self, code))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_audio_language_select, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, char* code), (self, code))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_spu_language_select, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, char* code), (self, code))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_set_readahead_flag, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, int32_t flag), (self, flag))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_set_region_mask, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, int32_t mask), (self, mask))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_still_skip, DVDNAV_STATUS_ERR, (dvdnav_t * self), (self))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_time_search, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, uint64_t time), (self, time))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_upper_button_select, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, pci_t* pci), (self, pci))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_wait_skip, DVDNAV_STATUS_ERR, (dvdnav_t * self), (self))
DVDNAV_FORWARD(int64_t, dvdnav_convert_time, 0, (dvd_time_t * time), (time))
DVDNAV_FORWARD(dvdnav_status_t, dvdnav_jump_to_sector_by_time, DVDNAV_STATUS_ERR,
               (dvdnav_t * self, uint64_t ticks, int32_t mode), (self, ticks, mode))
