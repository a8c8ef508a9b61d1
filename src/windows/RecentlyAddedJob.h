#pragma once

#include "jobs/Job.h"

#include <cstdint>

// Publishes what is new in the libraries as properties of the home window
// (LatestMovie.N.*, LatestEpisode.N.*, LatestMusicVideo.N.*, LatestSong.N.*,
// LatestAlbum.N.* and the totals) for the skin's home screen. Each run opens
// its own databases and art loaders. The window is looked up again, under
// the GUI lock, every time values are stored, so a home window destroyed
// meanwhile is never touched; a cancelled job stops between steps.
class CRecentlyAddedJob : public CJob
{
public:
  static constexpr uint32_t Music = 1;
  static constexpr uint32_t Videos = 2;
  static constexpr uint32_t Totals = 4;

  explicit CRecentlyAddedJob(uint32_t flags) : m_flags(flags) {}

  // The updates the flags ask for, in the order music, videos, totals; true
  // when each that ran did (and when none ran).
  bool DoWork() override;

  // False only when the home window does not exist (or the job was
  // cancelled).
  bool UpdateVideos();
  bool UpdateMusic();
  bool UpdateTotal();

private:
  const uint32_t m_flags;
};
