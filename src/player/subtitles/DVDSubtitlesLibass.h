#pragma once

#include "core/CriticalSection.h"

#include <atomic>
#include <cstdint>

struct ass_library;
struct ass_renderer;
struct ass_track;
struct ass_image;
struct ass_event;

// One libass library, renderer and track (the events of one subtitle stream
// or file), shared by reference count between the decoder or parser that
// feeds it, the overlays made from it and the renderer drawing them. Every
// operation holds the lock for its whole run, so feeding on the subtitle
// player's side and rendering on the GUI thread do not meet halfway.
class CDVDSubtitlesLibass
{
public:
  CDVDSubtitlesLibass();
  CDVDSubtitlesLibass(const CDVDSubtitlesLibass&) = delete;
  CDVDSubtitlesLibass& operator=(const CDVDSubtitlesLibass&) = delete;
  virtual ~CDVDSubtitlesLibass();

  CDVDSubtitlesLibass* Acquire()
  {
    m_refs.fetch_add(1, std::memory_order_relaxed);
    return this;
  }
  long Release();

  // A stream's header: script info and styles.
  bool LoadHeader(const uint8_t* data, int size);
  // Start and duration in player time.
  bool AddChunk(const uint8_t* data, int size, double start, double duration);
  // A whole subtitle file.
  bool CreateTrack(const char* data, int size);
  const ass_event* GetEvents();
  int GetEventCount();

  // The first of libass's images for the time, owned by libass and valid
  // until the next render; *changes gets 0 (same), 1 (moved) or 2 (new).
  const ass_image* RenderImage(int imageWidth, int imageHeight, int videoWidth, int videoHeight,
                               bool useMargin, int* changes, double pts, double linePosition);

private:
  std::atomic<long> m_refs{1};
  ass_library* m_library = nullptr;
  ass_renderer* m_renderer = nullptr;
  ass_track* m_track = nullptr;
  CCriticalSection m_section;
};
