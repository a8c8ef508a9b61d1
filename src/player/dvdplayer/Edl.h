#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The edit decision list of a file: cuts, mutes, scene markers and
// commercial breaks, read from the ".edl" file beside it.
class CEdl
{
public:
  enum Action
  {
    CUT = 0,
    MUTE = 1,
    SCENE = 2,
    COMM_BREAK = 3,
  };

  struct Cut
  {
    int64_t start = 0; // ms
    int64_t end = 0;
    int action = CUT;
  };

  // Lines of "start end action" in seconds; false when there is no list.
  bool ReadEditDecisionLists(const std::string& mediaPath, float fps, int height);
  void Clear();
  // Any entry that changes playback (all but scene markers).
  bool HasCut() const;
  bool HasSceneMarker() const;
  // The entry (not a scene marker) covering ms.
  bool InCut(int64_t ms, Cut* cut = nullptr) const;
  // A time of the file with its cuts removed mapped to the full file.
  int64_t RestoreCutTime(int64_t ms) const;
  // The reverse: a time of the full file without the cut time before it.
  int64_t RemoveCutTime(int64_t ms) const;
  bool GetNextSceneMarker(bool forward, int64_t ms, int64_t* marker) const;
  std::string GetInfo() const;
  static std::string MillisecondsToTimeString(int64_t ms);

private:
  std::vector<Cut> m_cuts;
  std::vector<int64_t> m_sceneMarkers;
};
