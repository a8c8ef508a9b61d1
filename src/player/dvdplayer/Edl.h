#pragma once

#include <string>
#include <vector>

// Values as ".edl" files and PVR back-ends write them; 2 there is a scene
// marker and never becomes a cut.
enum class EdlAction
{
  CUT = 0,
  MUTE = 1,
  COMM_BREAK = 3,
};

// Milliseconds of the file's own time line.
struct EdlCut
{
  int start = 0;
  int end = 0;
  EdlAction action = EdlAction::CUT;
};

// The edit decision list of the file being played: cuts, mutes and
// commercial breaks ordered by start (none overlapping), and scene markers
// in the order added. Read from a side file beside the media file (".edl",
// Comskip ".txt", VideoReDo ".Vprj", Beyond TV ".chapters.xml") or, for a
// PVR recording, from its back-end.
class CEdl
{
public:
  CEdl() = default;
  virtual ~CEdl() = default;

  // frameRate: the video's detected frames per second; height its picture
  // height, both only used for frame numbers. False when nothing was found.
  bool ReadEditDecisionLists(const std::string& path, float frameRate, int height);
  void Clear();

  bool HasCut() const { return !m_cuts.empty(); }
  bool HasSceneMarker() const { return !m_sceneMarkers.empty(); }
  int GetTotalCutTime() const { return m_totalCutTime; }
  const std::vector<EdlCut>& GetCuts() const { return m_cuts; }
  const std::vector<int>& GetSceneMarkers() const { return m_sceneMarkers; }

  bool AddCut(EdlCut& cut);
  bool AddSceneMarker(int time);

  bool FindCut(int time, EdlCut* found = nullptr) const;
  // File time -> playable time (cuts removed), and back.
  int SubtractCutTime(int time) const;
  int AddCutTime(int time) const;
  // clock is playable time; markers further than 10 hours away are not found.
  bool FindSceneMarker(bool forward, int clock, int* marker) const;

  // "c2m1s4" style counts, "-" when empty.
  std::string Describe() const;
  static std::string FormatTime(int ms);

private:
  bool ReadEdl(const std::string& path, float fps);
  bool ReadComskip(const std::string& path, float fps);
  bool ReadVideoReDo(const std::string& path);
  bool ReadBeyondTV(const std::string& path);
  bool ReadPvr(const std::string& path);
  void MergeShortCommBreaks();

  int m_totalCutTime = 0;
  std::vector<EdlCut> m_cuts;
  std::vector<int> m_sceneMarkers;
};
