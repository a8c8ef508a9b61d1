#include "player/dvdplayer/Edl.h"

#include "core/Log.h"
#include "paths/PathUtils.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

bool CEdl::ReadEditDecisionLists(const std::string& mediaPath, float /*fps*/, int /*height*/)
{
  Clear();
  std::ifstream file(PathUtils::ReplaceExtension(mediaPath, ".edl"));
  if (!file)
    return false;
  std::string line;
  while (std::getline(file, line))
  {
    std::istringstream fields(line);
    double start = 0;
    double end = 0;
    int action = CUT;
    if (!(fields >> start >> end))
      continue;
    if (!(fields >> action))
      action = CUT;
    if (start < 0 || end < start || action < CUT || action > COMM_BREAK)
    {
      CLog::Log(LOGWARNING, "%s - skipping a bad entry: %s", "CEdl::ReadEditDecisionLists",
                line.c_str());
      continue;
    }
    Cut cut;
    cut.start = static_cast<int64_t>(start * 1000);
    cut.end = static_cast<int64_t>(end * 1000);
    cut.action = action;
    if (action == SCENE)
      m_sceneMarkers.push_back(cut.start);
    else
      m_cuts.push_back(cut);
  }
  std::sort(m_cuts.begin(), m_cuts.end(),
            [](const Cut& a, const Cut& b) { return a.start < b.start; });
  std::sort(m_sceneMarkers.begin(), m_sceneMarkers.end());
  return !m_cuts.empty() || !m_sceneMarkers.empty();
}

void CEdl::Clear()
{
  m_cuts.clear();
  m_sceneMarkers.clear();
}

bool CEdl::HasCut() const
{
  return !m_cuts.empty();
}

bool CEdl::HasSceneMarker() const
{
  return !m_sceneMarkers.empty();
}

bool CEdl::InCut(int64_t ms, Cut* cut) const
{
  for (const Cut& entry : m_cuts)
  {
    if (ms >= entry.start && ms <= entry.end)
    {
      if (cut != nullptr)
        *cut = entry;
      return true;
    }
  }
  return false;
}

int64_t CEdl::RestoreCutTime(int64_t ms) const
{
  int64_t restored = ms;
  for (const Cut& entry : m_cuts)
  {
    if (entry.action == CUT && entry.start <= restored)
      restored += entry.end - entry.start;
  }
  return restored;
}

int64_t CEdl::RemoveCutTime(int64_t ms) const
{
  int64_t removed = 0;
  for (const Cut& entry : m_cuts)
  {
    if (entry.action != CUT || entry.start >= ms)
      continue;
    removed += std::min(ms, entry.end) - entry.start;
  }
  return ms - removed;
}

bool CEdl::GetNextSceneMarker(bool forward, int64_t ms, int64_t* marker) const
{
  if (forward)
  {
    for (const int64_t at : m_sceneMarkers)
    {
      if (at > ms)
      {
        *marker = at;
        return true;
      }
    }
    return false;
  }
  for (auto it = m_sceneMarkers.rbegin(); it != m_sceneMarkers.rend(); ++it)
  {
    if (*it < ms)
    {
      *marker = *it;
      return true;
    }
  }
  return false;
}

std::string CEdl::GetInfo() const
{
  int counts[4] = {};
  for (const Cut& entry : m_cuts)
    ++counts[entry.action];
  char text[64];
  std::snprintf(text, sizeof(text), "c%d m%d b%d s%zu", counts[CUT], counts[MUTE],
                counts[COMM_BREAK], m_sceneMarkers.size());
  return text;
}

std::string CEdl::MillisecondsToTimeString(int64_t ms)
{
  char text[32];
  std::snprintf(text, sizeof(text), "%02d:%02d:%02d.%03d", static_cast<int>(ms / 3600000),
                static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                static_cast<int>(ms % 1000));
  return text;
}
