// libass, loaded on first use: only styled subtitles need it. This file
// gives the subtitle renderer the entry points it calls, each forwarding to
// the library opened privately (RTLD_LOCAL) the first time one is needed.

#include "core/LazyLibrary.h"

#include <cstdarg>

#include <ass/ass.h>

// Ass() is the lazily opened library that both forwarding macros below pass on. An entry repeats a
// signature from ass/ass.h, and its argument list has to name the same parameters in the same
// order, since the two lists are written separately. Entries that return a pointer use nullptr as
// their failure value, so a caller has to check for null from ass_library_init onwards; the void
// entries give no sign that nothing was done. A further libass function needs its own entry here
// before code can call it without linking to the library.
LAZY_LIBRARY(Ass, PEMTAR_ASS_LIBRARY, "libass")

// Without the library a call fails as the library's own calls fail: no
// library, renderer, track or image (null), or does nothing.
#define ASS_FORWARD(result, name, failure, params, args)                                           \
  LAZY_FORWARD(Ass(), result, name, failure, params, args)
#define ASS_FORWARD_VOID(name, params, args) LAZY_FORWARD_VOID(Ass(), name, params, args)

ASS_FORWARD(ASS_Library*, ass_library_init, nullptr, (void), ())
ASS_FORWARD_VOID(ass_library_done, (ASS_Library * library), (library))
ASS_FORWARD_VOID(ass_set_message_cb,
                 (ASS_Library * library,
                  void (*callback)(int level, const char* format, va_list args, void* data),
                  void* data),
                 (library, callback, data))
ASS_FORWARD_VOID(ass_set_extract_fonts, (ASS_Library * library, int extract), (library, extract))
ASS_FORWARD_VOID(ass_set_fonts_dir, (ASS_Library * library, const char* folder), (library, folder))
ASS_FORWARD_VOID(ass_set_style_overrides, (ASS_Library * library, char** list), (library, list))
ASS_FORWARD(ASS_Renderer*, ass_renderer_init, nullptr, (ASS_Library * library), (library))
ASS_FORWARD_VOID(ass_renderer_done, (ASS_Renderer * renderer), (renderer))
ASS_FORWARD_VOID(ass_set_fonts,
                 (ASS_Renderer * renderer, const char* font, const char* family, int provider,
                  const char* config, int update),
                 (renderer, font, family, provider, config, update))
ASS_FORWARD_VOID(ass_set_frame_size, (ASS_Renderer * renderer, int width, int height),
                 (renderer, width, height))
ASS_FORWARD_VOID(ass_set_margins,
                 (ASS_Renderer * renderer, int top, int bottom, int left, int right),
                 (renderer, top, bottom, left, right))
ASS_FORWARD_VOID(ass_set_use_margins, (ASS_Renderer * renderer, int use), (renderer, use))
ASS_FORWARD_VOID(ass_set_font_scale, (ASS_Renderer * renderer, double scale), (renderer, scale))
ASS_FORWARD_VOID(ass_set_line_position, (ASS_Renderer * renderer, double position),
                 (renderer, position))
ASS_FORWARD_VOID(ass_set_pixel_aspect, (ASS_Renderer * renderer, double aspect), (renderer, aspect))
ASS_FORWARD(ASS_Track*, ass_new_track, nullptr, (ASS_Library * library), (library))
ASS_FORWARD_VOID(ass_free_track, (ASS_Track * track), (track))
ASS_FORWARD(ASS_Track*, ass_read_memory, nullptr,
            (ASS_Library * library, char* buffer, size_t size, char* codepage),
            (library, buffer, size, codepage))
ASS_FORWARD_VOID(ass_process_codec_private, (ASS_Track * track, char* data, int size),
                 (track, data, size))
ASS_FORWARD_VOID(ass_process_chunk,
                 (ASS_Track * track, char* data, int size, long long start, long long duration),
                 (track, data, size, start, duration))
ASS_FORWARD(ASS_Image*, ass_render_frame, nullptr,
            (ASS_Renderer * renderer, ASS_Track* track, long long now, int* changed),
            (renderer, track, now, changed))
