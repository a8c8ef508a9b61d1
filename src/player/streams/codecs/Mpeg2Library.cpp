// libmpeg2, loaded on first use: only MPEG-2 video decoded by it needs the
// library. This file gives the decoder the entry points it calls, each
// forwarding to the library opened privately (RTLD_LOCAL) the first time one
// is needed.

#include "core/LazyLibrary.h"

#include <cstdint>

extern "C"
{
#include <mpeg2.h>
}

LAZY_LIBRARY(Mpeg2, PEMTAR_MPEG2_LIBRARY, "libmpeg2")

// Without the library a call fails as the library's own calls fail: no
// decoder from mpeg2_init (the codec does not open), or does nothing.
#define MPEG2_FORWARD(result, name, failure, params, args)                                         \
  LAZY_FORWARD(Mpeg2(), result, name, failure, params, args)
#define MPEG2_FORWARD_VOID(name, params, args) LAZY_FORWARD_VOID(Mpeg2(), name, params, args)

MPEG2_FORWARD(uint32_t, mpeg2_accel, 0, (uint32_t accel), (accel))
MPEG2_FORWARD(mpeg2dec_t*, mpeg2_init, nullptr, (void), ())
MPEG2_FORWARD(const mpeg2_info_t*, mpeg2_info, nullptr, (mpeg2dec_t * decoder), (decoder))
MPEG2_FORWARD_VOID(mpeg2_close, (mpeg2dec_t * decoder), (decoder))
MPEG2_FORWARD_VOID(mpeg2_reset, (mpeg2dec_t * decoder, int full), (decoder, full))
MPEG2_FORWARD_VOID(mpeg2_buffer, (mpeg2dec_t * decoder, uint8_t* start, uint8_t* end),
                   (decoder, start, end))
MPEG2_FORWARD(mpeg2_state_t, mpeg2_parse, STATE_INVALID, (mpeg2dec_t * decoder), (decoder))
MPEG2_FORWARD_VOID(mpeg2_set_buf, (mpeg2dec_t * decoder, uint8_t* buffer[3], void* id),
                   (decoder, buffer, id))
MPEG2_FORWARD_VOID(mpeg2_skip, (mpeg2dec_t * decoder, int skip), (decoder, skip))
MPEG2_FORWARD_VOID(mpeg2_tag_picture, (mpeg2dec_t * decoder, uint32_t tag, uint32_t tag2),
                   (decoder, tag, tag2))
MPEG2_FORWARD(int, mpeg2_guess_aspect, 0,
              (const mpeg2_sequence_t* sequence, unsigned int* width, unsigned int* height),
              (sequence, width, height))
