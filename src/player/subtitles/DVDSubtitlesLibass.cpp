/*
 * Wraps one libass library, renderer and track in a reference-counted object. The track is filled
 * either from a complete file by CreateTrack, or by LoadHeader followed by AddChunk for each
 * packet; RenderImage then draws it for a given time. Every step of the constructor may fail and
 * leave later members null, so the methods check what they need. The methods that use the track
 * hold m_section, as overlays and parser can share the object.
 */
#include "player/subtitles/DVDSubtitlesLibass.h"

#include "core/Log.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "paths/PathUtils.h"
#include "settings/Settings.h"

#include <ass/ass.h>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{

// libass times are whole milliseconds.
long long ToAssTime(double playerTime)
{
  // Player time is in microseconds, so 1500000 becomes 1500; a fraction of a millisecond is cut
  // off.
  return static_cast<int>(playerTime * 1000 / 1000000);
}

void OnAssMessage(int level, const char* format, va_list args, void*)
{
  // In libass a higher level is less important; 5 and above would flood the log.
  if (level >= 5)
    return;
  char text[1024];
  // Cuts a longer message to 1023 characters and still terminates it.
  vsnprintf(text, sizeof(text), format, args);
  CLog::Log(LOGDEBUG, "CDVDSubtitlesLibass: [ass] %s", text);
}

// A font in the home folder goes before one of the same name in the installation folder. The
// second path is returned without a check that it exists.
std::string DefaultFontPath()
{
  const std::string font = CSettings::Get().GetString(CSettings::SETTING_SUBTITLES_FONT);
  std::string path = PathUtils::AddFileToFolder("special://home/media/Fonts/", font);
  if (!XFILE::CFile::Exists(path))
    path = PathUtils::AddFileToFolder("special://vrin/media/Fonts/", font);
  return CSpecialPaths::TranslatePath(path);
}

} // namespace

CDVDSubtitlesLibass::CDVDSubtitlesLibass()
{
  CLog::Log(LOGINFO, "CDVDSubtitlesLibass: Creating ASS library structure");
  m_library = ass_library_init();
  // Without a library every loading method returns false.
  if (!m_library)
    return;
  ass_set_message_cb(m_library, &OnAssMessage, this);

  CLog::Log(LOGINFO, "CDVDSubtitlesLibass: Initializing ASS library font settings");
  // Fonts attached to a file are extracted there.
  const std::string fontsDir = CSpecialPaths::TranslatePath("special://temp/fonts/");
  ass_set_fonts_dir(m_library, fontsDir.c_str());
  ass_set_extract_fonts(m_library, 1);
  ass_set_style_overrides(m_library, nullptr);

  CLog::Log(LOGINFO, "CDVDSubtitlesLibass: Initializing ASS Renderer");
  m_renderer = ass_renderer_init(m_library);
  // Tracks can still be loaded and their events read without a renderer; only RenderImage needs
  // it.
  if (!m_renderer)
    return;

  const std::string font = DefaultFontPath();
  ass_set_margins(m_renderer, 0, 0, 0, 0);
  ass_set_use_margins(m_renderer, 0);
  ass_set_font_scale(m_renderer, 1.0);
  const bool overrideFonts = CSettings::Get().GetBool(
      CSettings::SETTING_SUBTITLES_OVERRIDEASSFONTS);
  // With the override on, libass looks up no system fonts and falls back to the file given here
  // when a style's font is not otherwise available.
  ass_set_fonts(m_renderer, font.c_str(), "Arial",
                overrideFonts ? ASS_FONTPROVIDER_NONE : ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
}

CDVDSubtitlesLibass::~CDVDSubtitlesLibass()
{
  // Track and renderer were made from the library, so it goes last.
  if (m_track)
    ass_free_track(m_track);
  if (m_renderer)
    ass_renderer_done(m_renderer);
  if (m_library)
    ass_library_done(m_library);
}

long CDVDSubtitlesLibass::Release()
{
  // fetch_sub returns the old count, hence the - 1: from 1 it gives 0 and the object deletes
  // itself. The caller must not use its pointer afterwards. The memory order makes other threads'
  // earlier writes visible to the one that deletes.
  const long count = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0)
    delete this;
  return count;
}

bool CDVDSubtitlesLibass::LoadHeader(const uint8_t* data, int size)
{
  CScopedLock lock(m_section);
  if (!m_library || !data)
    return false;
  // A further header goes into the track already there, whose events are kept.
  if (!m_track)
  {
    CLog::Log(LOGINFO, "CDVDSubtitlesLibass: Creating new ASS track");
    m_track = ass_new_track(m_library);
    if (!m_track)
      return false;
  }
  // libass takes a writable buffer but only reads it.
  ass_process_codec_private(m_track, reinterpret_cast<char*>(const_cast<uint8_t*>(data)), size);
  return true;
}

bool CDVDSubtitlesLibass::AddChunk(const uint8_t* data, int size, double start, double duration)
{
  CScopedLock lock(m_section);
  // A chunk can be read only with the styles and field order from the header, so a track must
  // exist first.
  if (!m_track)
  {
    CLog::Log(LOGERROR, "CDVDSubtitlesLibass: No SSA header found.");
    return false;
  }
  ass_process_chunk(m_track, reinterpret_cast<char*>(const_cast<uint8_t*>(data)), size,
                    ToAssTime(start), ToAssTime(duration));
  return true;
}

bool CDVDSubtitlesLibass::CreateTrack(const char* data, int size)
{
  CScopedLock lock(m_section);
  if (!m_library)
  {
    CLog::Log(LOGERROR, "CDVDSubtitlesLibass: %s - No ASS library struct",
              "CDVDSubtitlesLibass::CreateTrack");
    return false;
  }
  CLog::Log(LOGINFO, "SSA Parser: Creating m_track from SSA buffer");
  // libass parses in place.
  std::string copy(data, static_cast<size_t>(size));
  m_track = ass_read_memory(m_library, copy.data(), copy.size(), nullptr);
  return m_track != nullptr;
}

const ass_event* CDVDSubtitlesLibass::GetEvents()
{
  CScopedLock lock(m_section);
  if (!m_track)
  {
    CLog::Log(LOGERROR, "CDVDSubtitlesLibass: %s -  Missing ASS structs(m_track)",
              "CDVDSubtitlesLibass::GetEvents");
    return nullptr;
  }
  // Points into the track's own array and the lock ends with this call. The pointer holds only
  // while this object lives and no chunk is added, as that may move the array.
  return m_track->events;
}

int CDVDSubtitlesLibass::GetEventCount()
{
  CScopedLock lock(m_section);
  return m_track ? m_track->n_events : 0;
}

const ass_image* CDVDSubtitlesLibass::RenderImage(int imageWidth, int imageHeight, int videoWidth,
                                                  int videoHeight, bool useMargin, int* changes,
                                                  double pts, double linePosition)
{
  CScopedLock lock(m_section);
  if (!m_renderer || !m_track)
  {
    CLog::Log(LOGERROR, "CDVDSubtitlesLibass: %s - Missing ASS structs(m_track or m_renderer)",
              "CDVDSubtitlesLibass::RenderImage");
    return nullptr;
  }

  const double storageAspect = static_cast<double>(imageWidth) / imageHeight;
  ass_set_frame_size(m_renderer, imageWidth, imageHeight);
  // Half of what the video leaves free on each side: a 1920x800 video in a 1920x1080 image gives
  // 140 above and below and 0 at the sides.
  const int topBottom = (imageHeight - videoHeight) / 2;
  const int leftRight = (imageWidth - videoWidth) / 2;
  ass_set_margins(m_renderer, topBottom, topBottom, leftRight, leftRight);
  ass_set_use_margins(m_renderer, useMargin ? 1 : 0);
  ass_set_line_position(m_renderer, linePosition);

  // Square pixels are assumed while there is no graphic context.
  float pixelRatio = 1.0f;
  if (const CGraphicContext* context = CGraphicContext::Created())
    pixelRatio = context->GetResInfo().pixelRatio;
  // Display aspect over storage aspect, as the aspect pair would give it.
  const double displayAspect = storageAspect / pixelRatio;
  ass_set_pixel_aspect(m_renderer, displayAspect / storageAspect);

  // The image list belongs to the renderer and is valid only until the next frame is rendered, so
  // callers must use or copy it before then.
  return ass_render_frame(m_renderer, m_track, ToAssTime(pts), changes);
}
