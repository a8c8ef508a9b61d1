// libcdio and libiso9660, loaded on first use: only a disc in a drive, or an
// image standing in for one, needs them. This file gives the disc support
// the entry points it calls, each forwarding to its library opened
// privately (RTLD_LOCAL) the first time one is needed.

#include "core/LazyLibrary.h"

#include <cstdarg>
#include <cstdio>

// cdio.h first: the other headers use its types.
#include <cdio/cdio.h>

#include <cdio/cd_types.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <cdio/util.h>

LAZY_LIBRARY(CdioLibrary, PEMTAR_CDIO_LIBRARY, "libcdio")
LAZY_LIBRARY(IsoLibrary, PEMTAR_ISO9660_LIBRARY, "libcdio")

// Without the library a call fails as the library's own calls fail on a
// drive that answers nothing: null, false, DRIVER_OP_ERROR or the invalid
// track, address and format values, or does nothing.
#define CDIO_FORWARD(result, name, failure, params, args)                                          \
  LAZY_FORWARD(CdioLibrary(), result, name, failure, params, args)
#define CDIO_FORWARD_VOID(name, params, args) LAZY_FORWARD_VOID(CdioLibrary(), name, params, args)
#define ISO9660_FORWARD(result, name, failure, params, args)                                       \
  LAZY_FORWARD(IsoLibrary(), result, name, failure, params, args)

CDIO_FORWARD(cdio_log_handler_t, cdio_log_set_handler, nullptr, (cdio_log_handler_t handler),
             (handler))
CDIO_FORWARD(CdIo_t*, cdio_open, nullptr, (const char* source, driver_id_t driver),
             (source, driver))
CDIO_FORWARD_VOID(cdio_destroy, (CdIo_t * cdio), (cdio))
CDIO_FORWARD(const char*, cdio_get_arg, nullptr, (const CdIo_t* cdio, const char key[]),
             (cdio, key))
CDIO_FORWARD(discmode_t, cdio_get_discmode, CDIO_DISC_MODE_ERROR, (CdIo_t * cdio), (cdio))
CDIO_FORWARD(bool, cdio_is_discmode_dvd, false, (discmode_t mode), (mode))
CDIO_FORWARD(lsn_t, cdio_get_disc_last_lsn, CDIO_INVALID_LSN, (const CdIo_t* cdio), (cdio))
CDIO_FORWARD(uint8_t, cdio_get_joliet_level, 0, (const CdIo_t* cdio), (cdio))
CDIO_FORWARD(track_t, cdio_get_first_track_num, CDIO_INVALID_TRACK, (const CdIo_t* cdio), (cdio))
CDIO_FORWARD(track_t, cdio_get_last_track_num, CDIO_INVALID_TRACK, (const CdIo_t* cdio), (cdio))
CDIO_FORWARD(track_t, cdio_get_num_tracks, CDIO_INVALID_TRACK, (const CdIo_t* cdio), (cdio))
CDIO_FORWARD(track_format_t, cdio_get_track_format, TRACK_FORMAT_ERROR,
             (const CdIo_t* cdio, track_t track), (cdio, track))
CDIO_FORWARD(lba_t, cdio_get_track_lba, CDIO_INVALID_LBA, (const CdIo_t* cdio, track_t track),
             (cdio, track))
CDIO_FORWARD(lsn_t, cdio_get_track_lsn, CDIO_INVALID_LSN, (const CdIo_t* cdio, track_t track),
             (cdio, track))
CDIO_FORWARD(lsn_t, cdio_get_track_last_lsn, CDIO_INVALID_LSN, (const CdIo_t* cdio, track_t track),
             (cdio, track))
CDIO_FORWARD(bool, cdio_get_track_msf, false, (const CdIo_t* cdio, track_t track, msf_t* msf),
             (cdio, track, msf))
CDIO_FORWARD(lsn_t, cdio_msf_to_lsn, CDIO_INVALID_LSN, (const msf_t* msf), (msf))
CDIO_FORWARD(uint8_t, cdio_from_bcd8, 0, (uint8_t value), (value))
CDIO_FORWARD(cdio_fs_anal_t, cdio_guess_cd_type, CDIO_FS_UNKNOWN,
             (const CdIo_t* cdio, int session, track_t track, cdio_iso_analysis_t* analysis),
             (cdio, session, track, analysis))
CDIO_FORWARD(cdtext_t*, cdio_get_cdtext, nullptr, (CdIo_t * cdio), (cdio))
CDIO_FORWARD(const char*, cdtext_get_const, nullptr,
             (const cdtext_t* cdtext, cdtext_field_t field, track_t track), (cdtext, field, track))
CDIO_FORWARD(driver_return_code_t, cdio_read_audio_sectors, DRIVER_OP_ERROR,
             (const CdIo_t* cdio, void* buffer, lsn_t lsn, uint32_t blocks),
             (cdio, buffer, lsn, blocks))

// The library's own warning takes a format; the text is formatted here and
// handed on whole.
extern "C" void cdio_warn(const char format[], ...)
{
  using Function = void (*)(const char*, ...);
  static const Function real = CdioLibrary().Resolve<Function>("cdio_warn");
  if (real == nullptr)
    return;
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  real("%s", text);
}

ISO9660_FORWARD(iso9660_t*, iso9660_open, nullptr, (const char* path), (path))
ISO9660_FORWARD(bool, iso9660_close, false, (iso9660_t * iso), (iso))
ISO9660_FORWARD(bool, iso9660_fs_read_pvd, false, (const CdIo_t* cdio, iso9660_pvd_t* pvd),
                (cdio, pvd))
ISO9660_FORWARD(bool, iso9660_ifs_read_pvd, false, (const iso9660_t* iso, iso9660_pvd_t* pvd),
                (iso, pvd))
ISO9660_FORWARD(int, iso9660_get_pvd_space_size, 0, (const iso9660_pvd_t* pvd), (pvd))
ISO9660_FORWARD(char*, iso9660_get_volume_id, nullptr, (const iso9660_pvd_t* pvd), (pvd))
ISO9660_FORWARD(uint8_t, iso9660_ifs_get_joliet_level, 0, (iso9660_t * iso), (iso))
ISO9660_FORWARD(bool, iso9660_ifs_get_volume_id, false, (iso9660_t * iso, cdio_utf8_t** id),
                (iso, id))
