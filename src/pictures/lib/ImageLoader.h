#pragma once

#include "jobs/Job.h"

#include <functional>
#include <string>

class CBaseTexture;

// Loads one large image on a job worker, through the texture cache when
// asked, at most at the GUI resolution.
class CImageLoader : public CJob
{
public:
  using Clock = std::function<unsigned int()>;

  CImageLoader(const std::string& path, bool useCache);
  ~CImageLoader() override;

  bool DoWork() override;

  // The millisecond clock the slow-load line measures with; tests pin it.
  void SetClock(Clock clock) { m_clock = std::move(clock); }

  bool m_use_cache;
  std::string m_path;
  CBaseTexture* m_texture = nullptr;

private:
  unsigned int Now() const;

  Clock m_clock;
};
