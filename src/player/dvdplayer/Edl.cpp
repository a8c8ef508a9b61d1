/*
 * Finds and reads the edit list that belongs to a video and answers where its cuts, mutes,
 * commercial breaks and scene markers lie. ReadEditDecisionLists picks the reader by the kind of
 * path; the readers turn their own time units into milliseconds and pass each entry through AddCut
 * or AddSceneMarker, which check it. When a list was found, MergeShortCommBreaks tidies the breaks
 * and marks their edges. The lookups rely on m_cuts being sorted by start. Stored times count from
 * the start of the file, while SubtractCutTime and AddCutTime convert to and from a clock that
 * leaves out the cut parts.
 */
#include "player/dvdplayer/Edl.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/File.h"
#include "filesystem/protocols/PVRServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// The starting value of the nearest-marker search in FindSceneMarker, so a marker this far away or
// farther is not found.
constexpr int MaxSceneDistance = 36000000; // 10 hours

// Times from files are untrusted: a value an int cannot hold is an error,
// not a wrapped or undefined cast.
bool ToMs(double value, int& ms)
{
  // The range is checked on the double, before the cast, because casting a value outside the range
  // of int is undefined. The cast then drops the fraction, so 1999.9 becomes 1999. On failure ms
  // keeps its old value.
  if (!std::isfinite(value) || value < static_cast<double>(INT_MIN) ||
      value > static_cast<double>(INT_MAX))
    return false;
  ms = static_cast<int>(value);
  return true;
}

// A usable frame rate for frame numbers.
bool UsableRate(double fps)
{
  // Keeps zero, negative, NaN and infinite rates out of the divisions that turn frame numbers into
  // time.
  return std::isfinite(fps) && fps > 0.01;
}

// Serves the log messages only; the default covers COMM_BREAK.
const char* ActionWord(EdlAction action)
{
  switch (action)
  {
    case EdlAction::CUT:
      return "cut";
    case EdlAction::MUTE:
      return "mute";
    default:
      return "commercial break";
  }
}

// One ".edl" time field: "h:m:s[.ms]", "#frame" or decimal seconds.
bool ReadEdlTime(const std::string& field, float fps, int& ms)
{
  // The colon is tested first because a clock time may also hold a dot. "0:01:30.5" splits into
  // "0:01:30" and "5", giving 90000 + 500 = 90500 ms.
  if (field.find(':') != std::string::npos)
  {
    const std::vector<std::string> parts = TextUtils::Split(field, '.');
    if (parts.empty() || parts.size() > 2)
      return false;
    double value = TextUtils::TimeStringToSeconds(parts[0]) * 1000.0;
    if (parts.size() == 2)
    {
      // The digits after the dot are a decimal fraction, not a count of milliseconds, so they are
      // brought to exactly three places: "5" becomes "500", "25" becomes "250" and "1234" becomes
      // "123".
      std::string fraction = parts[1];
      if (fraction.size() == 1)
        fraction += "00";
      else if (fraction.size() == 2)
        fraction += "0";
      else if (fraction.size() > 3)
        fraction.resize(3);
      value += std::atoi(fraction.c_str());
    }
    return ToMs(value, ms);
  }
  if (!field.empty() && field[0] == '#')
  {
    // Only frame numbers need the rate, so a file with clock times or seconds can still be read
    // when the rate is unknown. At 25 fps "#250" gives 250 / 25 * 1000 = 10000 ms.
    if (!UsableRate(fps))
      return false;
    const float frame = static_cast<float>(std::atof(field.c_str() + 1));
    return ToMs(frame / fps * 1000.0, ms);
  }
  return ToMs(std::atof(field.c_str()) * 1000.0, ms);
}

} // namespace

// The total goes together with the cuts, since AddCut only ever adds to it.
void CEdl::Clear()
{
  m_cuts.clear();
  m_sceneMarkers.clear();
  m_totalCutTime = 0;
}

// Splits the milliseconds into whole seconds and a three-digit rest: 90500 gives 90 seconds and
// ".500".
std::string CEdl::FormatTime(int ms)
{
  return TextUtils::SecondsToTimeString(ms / 1000, TimeFormat::Hours | TimeFormat::Minutes |
                                                       TimeFormat::Seconds) +
         TextUtils::Format(".%03i", ms % 1000);
}

// Returns whether a list was found. The frame rate is first halved for formats taken to be
// interlaced, where the detected rate counts fields and the list counts frames. A 576-line video
// at 50 becomes 25, so frame 250 lies at 10 seconds and not at 5. Only ReadEdl and ReadComskip get
// the rate; the other formats carry times of their own.
bool CEdl::ReadEditDecisionLists(const std::string& path, float frameRate, int height)
{
  float fps = frameRate;
  // Hundredths of a frame as an integer, so that the rates can be compared without float equality.
  const int rate100 = static_cast<int>(frameRate * 100.0f);
  const char* where = "CEdl::ReadEditDecisionLists";
  if (height <= 480 && rate100 == 5994)
  {
    fps = frameRate / 2;
    CLog::Log(LOGDEBUG,
              "%s - Assuming NTSC or 60i interlaced content. Adjusted frames per second from "
              "%.3f (~59.940 fps) to %.3f",
              where, frameRate, fps);
  }
  else if (rate100 == 4795)
  {
    fps = frameRate / 2;
    CLog::Log(LOGDEBUG,
              "%s - Assuming 24p -> NTSC conversion interlaced content. Adjusted frames per "
              "second from %.3f (~47.952 fps) to %.3f",
              where, frameRate, fps);
  }
  else if (height == 576 && frameRate > 30.0f)
  {
    fps = frameRate / 2;
    CLog::Log(LOGDEBUG,
              "%s - Assuming PAL interlaced content. Adjusted frames per second from %.3f "
              "(~50.00 fps) to %.3f",
              where, frameRate, fps);
  }
  else if (height == 1080 && frameRate > 30.0f)
  {
    fps = frameRate / 2;
    CLog::Log(LOGDEBUG,
              "%s - Assuming 1080i interlaced content. Adjusted frames per second from %.3f to "
              "%.3f",
              where, frameRate, fps);
  }

  bool found = false;
  // A recording is kept out of this branch even if its path also passes one of the share tests,
  // because its list comes from the PVR service and not from a file beside it.
  if ((PathUtils::IsHD(path) || PathUtils::IsSmb(path) || PathUtils::IsNfs(path)) &&
      !PathUtils::IsPVRRecording(path) && !PathUtils::IsInternetStream(path))
  {
    CLog::Log(LOGDEBUG,
              "%s - Checking for edit decision lists (EDL) on local drive or remote share for: "
              "%s",
              where, CURL::GetRedacted(path).c_str());
    // The first reader that succeeds wins and the rest are not tried, so the order sets the
    // priority. Each of these readers clears the lists on entry, which also drops whatever an
    // earlier one left behind.
    found = ReadVideoReDo(path) || ReadEdl(path, fps) || ReadComskip(path, fps) ||
            ReadBeyondTV(path);
  }
  else if (PathUtils::IsPVRRecording(path))
  {
    CLog::Log(LOGDEBUG, "%s - Checking for edit decision list (EDL) for PVR recording: %s", where,
              path.c_str());
    found = ReadPvr(path);
  }
  else
    return false;

  // Runs once, after the whole list is in, because merging compares neighbouring breaks.
  if (found)
    MergeShortCommBreaks();
  return found;
}

// Reads the ".edl" file beside the video, one entry per line: start, end and action. Bad lines are
// logged and skipped while the good ones are kept, unlike in the other file readers, which give up
// the whole file at the first bad entry.
bool CEdl::ReadEdl(const std::string& path, float fps)
{
  Clear();
  const std::string edlFile = PathUtils::ReplaceExtension(path, ".edl");
  if (!XFILE::CFile::Exists(edlFile))
    return false;
  XFILE::CFile file;
  if (!file.Open(edlFile))
  {
    CLog::Log(LOGERROR, "%s - Could not open EDL file: %s", "CEdl::ReadEdl",
              CURL::GetRedacted(edlFile).c_str());
    return false;
  }

  const char* where = "CEdl::ReadEdl";
  bool error = false;
  int line = 0;
  char buffer[1024];
  while (file.ReadString(buffer, sizeof(buffer)))
  {
    // An error is reported one pass late, before the counter moves on, so the number still names
    // the bad line. The check after the loop does the same for the last line.
    if (error)
      CLog::Log(LOGWARNING, "%s - Error on line %i in EDL file: %s", where, line,
                CURL::GetRedacted(edlFile).c_str());
    error = false;
    ++line;

    // 512 characters plus the terminator, matching the width given to sscanf.
    char first[513] = {};
    char second[513] = {};
    int action = 0;
    const int fields = std::sscanf(buffer, "%512s %512s %i", first, second, &action);
    // A blank line yields no fields and counts as an error too.
    if (fields != 2 && fields != 3)
    {
      error = true;
      continue;
    }
    // With two fields the second is the action, and the one time serves as both start and end.
    // "12.5 2" becomes a scene marker at 12500 ms. A cut written this way has no length and is
    // refused by AddCut.
    if (fields == 2)
    {
      action = std::atoi(second);
      std::strcpy(second, first);
    }

    int times[2] = {};
    if (!ReadEdlTime(first, fps, times[0]) || !ReadEdlTime(second, fps, times[1]))
    {
      if (first[0] == '#' && !UsableRate(fps))
        CLog::Log(LOGWARNING, "%s - No usable frame rate for frame numbers on line %i: %s", where,
                  line, CURL::GetRedacted(edlFile).c_str());
      error = true;
      continue;
    }

    // The numbers in the file are also the values of EdlAction, which is why they can be cast.
    // Number 2 is handled apart, since a scene marker is a point in time and not a cut.
    if (action == 0 || action == 1 || action == 3)
    {
      EdlCut cut;
      cut.start = times[0];
      cut.end = times[1];
      cut.action = static_cast<EdlAction>(action);
      if (!AddCut(cut))
        CLog::Log(LOGWARNING, "%s - Error adding %s from line %i in EDL file: %s", where,
                  ActionWord(static_cast<EdlAction>(action)), line,
                  CURL::GetRedacted(edlFile).c_str());
    }
    else if (action == 2)
    {
      // A marker sits at the second time; the first one is parsed but not used.
      if (!AddSceneMarker(times[1]))
        CLog::Log(LOGWARNING, "%s - Error adding scene marker from line %i in EDL file: %s", where,
                  line, CURL::GetRedacted(edlFile).c_str());
    }
    else
      CLog::Log(LOGWARNING, "%s - Invalid action on line %i in EDL file: %s", where, line,
                CURL::GetRedacted(edlFile).c_str());
  }
  if (error)
    CLog::Log(LOGWARNING, "%s - Error on line %i in EDL file: %s", where, line,
              CURL::GetRedacted(edlFile).c_str());

  if (HasCut() || HasSceneMarker())
  {
    CLog::Log(LOGDEBUG, "%s - Read %zu cuts and %zu scene markers in EDL file: %s", where,
              m_cuts.size(), m_sceneMarkers.size(), CURL::GetRedacted(edlFile).c_str());
    return true;
  }
  CLog::Log(LOGDEBUG, "%s - No cuts or scene markers found in EDL file: %s", where,
            CURL::GetRedacted(edlFile).c_str());
  return false;
}

// Reads the ".txt" file beside the video, which lists commercial breaks as pairs of frame numbers.
// One bad line or one refused break discards the whole list.
bool CEdl::ReadComskip(const std::string& path, float fps)
{
  Clear();
  const std::string comskipFile = PathUtils::ReplaceExtension(path, ".txt");
  if (!XFILE::CFile::Exists(comskipFile))
    return false;
  XFILE::CFile file;
  const char* where = "CEdl::ReadComskip";
  const std::string shown = CURL::GetRedacted(comskipFile);
  if (!file.Open(comskipFile))
  {
    CLog::Log(LOGERROR, "%s - Could not open Comskip file: %s", where, shown.c_str());
    return false;
  }

  char buffer[1024] = {};
  const bool hasLine = file.ReadString(buffer, sizeof(buffer));
  const char* header = "FILE PROCESSING COMPLETE";
  // Other text files may share the video's name, so the first line has to prove the format. A file
  // without any line passes this test and ends below with no breaks found.
  if (hasLine && std::strncmp(buffer, header, std::strlen(header)) != 0)
  {
    CLog::Log(LOGERROR,
              "%s - Invalid Comskip file: %s. Error reading line 1 - expected '%s' at start.",
              where, shown.c_str(), header);
    return false;
  }

  int frames = 0;
  float rate = 0;
  double frameRate = fps;
  // The header gives the rate in hundredths: "AT 2500" means 25 fps, so frame 500 lies at 500 / 25
  // * 1000 = 20000 ms. This rate takes precedence over the detected one, which is used only when
  // the header lacks it.
  if (hasLine &&
      std::sscanf(buffer, "FILE PROCESSING COMPLETE %i FRAMES AT %f", &frames, &rate) == 2)
    frameRate = rate / 100.0;
  else
    CLog::Log(LOGWARNING,
              "%s - Frame rate not in Comskip file. Using detected frames per second: %.3f", where,
              fps);
  // Frame numbers cannot be placed without a rate: audio-only files, or a
  // file that says "FRAMES AT 0".
  if (!UsableRate(frameRate))
  {
    CLog::Log(LOGERROR, "%s - No usable frame rate for Comskip file: %s", where, shown.c_str());
    return false;
  }

  file.ReadString(buffer, sizeof(buffer)); // the column header line

  bool valid = true;
  int line = 2;
  while (valid && file.ReadString(buffer, sizeof(buffer)))
  {
    ++line;
    double start = 0;
    double end = 0;
    EdlCut cut;
    cut.action = EdlAction::COMM_BREAK;
    if (std::sscanf(buffer, "%lf %lf", &start, &end) != 2 ||
        !ToMs(start / frameRate * 1000, cut.start) || !ToMs(end / frameRate * 1000, cut.end) ||
        !AddCut(cut))
      valid = false;
  }

  if (!valid)
  {
    CLog::Log(LOGERROR,
              "%s - Invalid Comskip file: %s. Error on line %i. Clearing any valid commercial "
              "breaks found.",
              where, shown.c_str(), line);
    // The breaks read before the bad line are already stored and have to go as well.
    Clear();
    return false;
  }
  if (HasCut())
  {
    CLog::Log(LOGDEBUG, "%s - Read %zu commercial breaks from Comskip file: %s", where,
              m_cuts.size(), shown.c_str());
    return true;
  }
  CLog::Log(LOGDEBUG, "%s - No commercial breaks found in Comskip file: %s", where, shown.c_str());
  return false;
}

// Reads the ".Vprj" project beside the video. It is scanned line by line as text and not parsed as
// XML, so a tag is recognised only at the very start of a line; lines with other tags are passed
// over.
bool CEdl::ReadVideoReDo(const std::string& path)
{
  Clear();
  const std::string projectFile = PathUtils::ReplaceExtension(path, ".Vprj");
  if (!XFILE::CFile::Exists(projectFile))
    return false;
  XFILE::CFile file;
  const char* where = "CEdl::ReadVideoReDo";
  const std::string shown = CURL::GetRedacted(projectFile);
  if (!file.Open(projectFile))
  {
    CLog::Log(LOGERROR, "%s - Could not open VideoReDo file: %s", where, shown.c_str());
    return false;
  }

  char buffer[1024] = {};
  const char* version = "<Version>2";
  if (!file.ReadString(buffer, sizeof(buffer)) ||
      std::strncmp(buffer, version, std::strlen(version)) != 0)
  {
    CLog::Log(LOGERROR,
              "%s - Invalid VideoReDo file: %s. Error reading line 1 - expected %s. Only version "
              "2 files are supported.",
              where, shown.c_str(), version);
    return false;
  }

  const char* cutTag = "<Cut>";
  const char* sceneTag = "<SceneMarker ";
  bool valid = true;
  int line = 1;
  while (valid && file.ReadString(buffer, sizeof(buffer)))
  {
    ++line;
    if (std::strncmp(buffer, cutTag, std::strlen(cutTag)) == 0)
    {
      double start = 0;
      double end = 0;
      EdlCut cut;
      cut.action = EdlAction::CUT;
      // The times count units of 100 nanoseconds, 10000 to the millisecond: 50000000 gives 5000
      // ms.
      if (std::sscanf(buffer + std::strlen(cutTag), "%lf:%lf", &start, &end) != 2 ||
          !ToMs(start / 10000, cut.start) || !ToMs(end / 10000, cut.end) || !AddCut(cut))
        valid = false;
    }
    else if (std::strncmp(buffer, sceneTag, std::strlen(sceneTag)) == 0)
    {
      int number = 0;
      double at = 0;
      int ms = 0;
      // The marker's number is read only to get past it to the time after the ">"; markers are
      // stored in file order.
      if (std::sscanf(buffer + std::strlen(sceneTag), " %i>%lf", &number, &at) != 2 ||
          !ToMs(at / 10000, ms) || !AddSceneMarker(ms))
        valid = false;
    }
  }

  if (!valid)
  {
    CLog::Log(LOGERROR,
              "%s - Invalid VideoReDo file: %s. Error in line %i. Clearing any valid cuts or "
              "scenes found.",
              where, shown.c_str(), line);
    Clear();
    return false;
  }
  if (HasCut() || HasSceneMarker())
  {
    CLog::Log(LOGDEBUG, "%s - Read %zu cuts and %zu scene markers in VideoReDo file: %s", where,
              m_cuts.size(), m_sceneMarkers.size(), shown.c_str());
    return true;
  }
  CLog::Log(LOGDEBUG, "%s - No cuts or scene markers found in VideoReDo file: %s", where,
            shown.c_str());
  return false;
}

// Reads commercial breaks from an XML file whose name is the full video name with an ending added,
// not replaced: "show.ts" goes with "show.ts.chapters.xml".
bool CEdl::ReadBeyondTV(const std::string& path)
{
  Clear();
  const std::string chaptersFile = path + ".chapters.xml";
  if (!XFILE::CFile::Exists(chaptersFile))
    return false;
  const char* where = "CEdl::ReadBeyondTV";
  const std::string shown = CURL::GetRedacted(chaptersFile);
  CVRINTinyXML document;
  if (!document.LoadFile(chaptersFile))
  {
    CLog::Log(LOGERROR,
              document.ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE
                  ? "%s - Could not load Beyond TV file: %s. %s"
                  : "%s - Could not parse Beyond TV file: %s. %s",
              where, shown.c_str(), document.ErrorDesc());
    return false;
  }
  if (document.Error())
  {
    CLog::Log(LOGERROR, "%s - Could not parse Beyond TV file: %s. %s", where, shown.c_str(),
              document.ErrorDesc());
    return false;
  }
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || std::strcmp(root->Value(), "cutlist") != 0)
  {
    CLog::Log(LOGERROR, "%s - Invalid Beyond TV file: %s. Expected root node to be <cutlist>",
              where, shown.c_str());
    return false;
  }

  bool valid = true;
  for (const TiXmlElement* region = root->FirstChildElement("Region"); valid && region;
       region = region->NextSiblingElement("Region"))
  {
    const TiXmlElement* start = region->FirstChildElement("start");
    const TiXmlElement* end = region->FirstChildElement("end");
    EdlCut cut;
    cut.action = EdlAction::COMM_BREAK;
    // GetText returns null for an empty element, so it is checked before atof. The times use the
    // same 10000 units per millisecond as the VideoReDo project.
    if (start == nullptr || end == nullptr || start->GetText() == nullptr ||
        end->GetText() == nullptr || !ToMs(std::atof(start->GetText()) / 10000, cut.start) ||
        !ToMs(std::atof(end->GetText()) / 10000, cut.end) || !AddCut(cut))
      valid = false;
  }

  if (!valid)
  {
    CLog::Log(LOGERROR,
              "%s - Invalid Beyond TV file: %s. Clearing any valid commercial breaks found.", where,
              shown.c_str());
    Clear();
    return false;
  }
  if (HasCut())
  {
    CLog::Log(LOGDEBUG, "%s - Read %zu commercial breaks from Beyond TV file: %s", where,
              m_cuts.size(), shown.c_str());
    return true;
  }
  CLog::Log(LOGDEBUG, "%s - No commercial breaks found in Beyond TV file: %s", where,
            shown.c_str());
  return false;
}

// Takes the list from the PVR service, which knows the recording by its path. The entry times are
// already in milliseconds, and a bad entry is logged and skipped without giving up the others.
bool CEdl::ReadPvr(const std::string& path)
{
  const char* where = "CEdl::ReadPvr";
  auto pvr = GetServices<PVRServices>();
  if (!pvr->isStarted())
  {
    CLog::Log(LOGERROR, "%s - PVR Manager not started, cannot read Edl for %s", where,
              path.c_str());
    return false;
  }
  const std::optional<PVRRecordingRecord> recording = pvr->findRecording(path);
  if (!recording)
  {
    CLog::Log(LOGERROR, "%s - Unable to find PVR recording: %s", where, path.c_str());
    return false;
  }
  CLog::Log(LOGDEBUG, "%s - Reading Edl for recording: %s", where, recording->title.c_str());

  const std::vector<PVREdlEntry> entries = pvr->getRecordingEdl(*recording);
  for (const PVREdlEntry& entry : entries)
  {
    EdlCut cut;
    // As in an ".edl" file, a scene marker takes its position from the end time.
    if (entry.type == 2)
    {
      int at = 0;
      if (!ToMs(static_cast<double>(entry.end), at) || !AddSceneMarker(at))
        CLog::Log(LOGWARNING, "%s - Error adding scene marker for pvr recording", where);
      continue;
    }
    // Unknown types are sorted out before the cast, so that no value outside the three handled
    // actions gets into an EdlCut.
    if (entry.type != 0 && entry.type != 1 && entry.type != 3)
    {
      CLog::Log(LOGINFO, "%s - Ignoring entry of unknown type: %d", where, entry.type);
      continue;
    }
    cut.action = static_cast<EdlAction>(entry.type);
    const bool inRange = ToMs(static_cast<double>(entry.start), cut.start) &&
                         ToMs(static_cast<double>(entry.end), cut.end);
    // AddCut may shift the times of a commercial break, so the message shows them as stored and
    // not as the service sent them.
    if (inRange && AddCut(cut))
      CLog::Log(LOGDEBUG, "%s - Added break [%s - %s] found in PVRRecording for: %s.", where,
                FormatTime(cut.start).c_str(), FormatTime(cut.end).c_str(), path.c_str());
    else
      CLog::Log(LOGERROR,
                "%s - Invalid break [%s - %s] found in PVRRecording for: %s. "
                "Continuing anyway.",
                where, FormatTime(cut.start).c_str(), FormatTime(cut.end).c_str(), path.c_str());
  }
  return !entries.empty();
}

// Checks a cut and files it in order of start. The caller's object is changed when a commercial
// break is adjusted. A false return means that nothing was stored.
bool CEdl::AddCut(EdlCut& cut)
{
  const char* where = "CEdl::AddCut";
  const int action = static_cast<int>(cut.action);
  // Formatted before any adjustment, so the refusals below show the times as they were read.
  const std::string start = FormatTime(cut.start);
  const std::string end = FormatTime(cut.end);
  if (cut.action != EdlAction::CUT && cut.action != EdlAction::MUTE &&
      cut.action != EdlAction::COMM_BREAK)
  {
    CLog::Log(LOGERROR, "%s - Not a CUT, MUTE, or COMM_BREAK! [%s - %s], %d", where, start.c_str(),
              end.c_str(), action);
    return false;
  }
  if (cut.start < 0)
  {
    CLog::Log(LOGERROR, "%s - Before start! [%s - %s], %d", where, start.c_str(), end.c_str(),
              action);
    return false;
  }
  if (cut.start >= cut.end)
  {
    CLog::Log(LOGERROR, "%s - Times are around the wrong way or the same! [%s - %s], %d", where,
              start.c_str(), end.c_str(), action);
    return false;
  }
  // Both ends of a stored cut count as inside it. With 10000-20000 stored, a cut of 20000-30000 is
  // refused because it shares the boundary.
  if (FindCut(cut.start) || FindCut(cut.end))
  {
    CLog::Log(LOGERROR, "%s - Start or end is in an existing cut! [%s - %s], %d", where,
              start.c_str(), end.c_str(), action);
    return false;
  }
  // The test above looks only at the two end points of the new cut, so one of 5000-40000 around a
  // stored 10000-20000 would pass it. Equal ends were refused there, so strict comparisons are
  // enough here.
  for (const EdlCut& existing : m_cuts)
  {
    if (cut.start < existing.start && cut.end > existing.end)
    {
      CLog::Log(LOGERROR, "%s - Cut surrounds an existing cut! [%s - %s], %d", where, start.c_str(),
                end.c_str(), action);
      return false;
    }
  }

  // Narrows a break by the configured seconds. With a wait of 3 and a wind of 2, 60000-180000
  // becomes 63000-178000. A break at the very start of the file keeps its start, and the end moves
  // back only if it then still lies after the start.
  if (cut.action == EdlAction::COMM_BREAK)
  {
    const auto& settings = CAdvancedSettings::GetInstance();
    if (cut.start > 0)
      cut.start += settings.edlCommBreakAutowait * 1000;
    if (cut.start + settings.edlCommBreakAutowind * 1000 < cut.end)
      cut.end -= settings.edlCommBreakAutowind * 1000;
  }

  // Lists usually come in order, so appending is the short way. Otherwise the cut goes before the
  // first one that starts later, which keeps the order that FindCut and the merging depend on.
  if (m_cuts.empty() || cut.start > m_cuts.back().start)
  {
    CLog::Log(LOGDEBUG, "%s - Pushing new cut to back [%s - %s], %d", where,
              FormatTime(cut.start).c_str(), FormatTime(cut.end).c_str(), action);
    m_cuts.push_back(cut);
  }
  else
  {
    auto at = m_cuts.begin();
    while (at != m_cuts.end() && at->start <= cut.start)
      ++at;
    CLog::Log(LOGDEBUG, "%s - Inserting new cut [%s - %s], %d", where,
              FormatTime(cut.start).c_str(), FormatTime(cut.end).c_str(), action);
    m_cuts.insert(at, cut);
  }
  // Mutes and commercial breaks remain part of the playing time, so only real cuts add to the
  // total.
  if (cut.action == EdlAction::CUT)
    m_totalCutTime += cut.end - cut.start;
  return true;
}

// Refuses a marker inside a part that is cut out, but accepts one in a mute or a commercial break;
// MergeShortCommBreaks needs that, as it places markers on the edges of breaks. Markers are
// neither sorted nor checked for duplicates.
bool CEdl::AddSceneMarker(int time)
{
  EdlCut cut;
  if (FindCut(time, &cut) && cut.action == EdlAction::CUT)
    return false;
  CLog::Log(LOGDEBUG, "%s - Inserting new scene marker: %s", "CEdl::AddSceneMarker",
            FormatTime(time).c_str());
  m_sceneMarkers.push_back(time);
  return true;
}

// Looks for the cut that contains time, both ends included. found may be null if only the answer
// matters, and it is left alone when there is no match.
bool CEdl::FindCut(int time, EdlCut* found) const
{
  for (const EdlCut& cut : m_cuts)
  {
    // The cuts are sorted by start, so no later one can contain the time either.
    if (cut.start > time)
      return false;
    if (time <= cut.end)
    {
      if (found != nullptr)
        *found = cut;
      return true;
    }
  }
  return false;
}

// Turns a time in the file into the time shown to the viewer. With a cut of 10000-20000, 25000
// becomes 15000.
int CEdl::SubtractCutTime(int time) const
{
  if (!HasCut())
    return time;
  int cutTime = 0;
  for (const EdlCut& cut : m_cuts)
  {
    if (cut.action != EdlAction::CUT)
      continue;
    // Any time within the cut lands one millisecond after its start: 15000 gives 15000 - 4999 =
    // 10001. AddCutTime turns 10001 into 20001, just past the end of the cut.
    if (time >= cut.start && time <= cut.end)
      cutTime += time - cut.start - 1;
    else if (time > cut.end)
      cutTime += cut.end - cut.start;
  }
  return time - cutTime;
}

// The way back from shown time to file time. With cuts of 10000-20000 and 30000-40000, a time of
// 25000 grows to 35000 and then to 45000.
int CEdl::AddCutTime(int time) const
{
  if (!HasCut())
    return time;
  int restored = time;
  for (const EdlCut& cut : m_cuts)
  {
    // Compares with the time restored so far, not with the original one, because the stored starts
    // are file times. This works only while the cuts are visited in ascending order.
    if (cut.action == EdlAction::CUT && cut.start <= restored)
      restored += cut.end - cut.start;
  }
  return restored;
}

// Finds the nearest marker before or after clock, which is a time without the cut parts. The
// marker handed back is a file time; it is not written when the result is false.
bool CEdl::FindSceneMarker(bool forward, int clock, int* marker) const
{
  if (!HasSceneMarker())
    return false;
  // The markers are stored in file time, so the clock is converted before the distances are taken.
  const int time = AddCutTime(clock);
  int best = MaxSceneDistance;
  bool found = false;
  for (const int at : m_sceneMarkers)
  {
    // The difference of two ints may not fit an int, hence 64 bits. A marker exactly at the
    // current time has distance 0 and is skipped, so repeated jumps do not stick to it. All
    // markers are looked at because they are unsorted.
    const int64_t distance = forward ? int64_t{at} - time : int64_t{time} - at;
    if (distance > 0 && distance < best)
    {
      best = static_cast<int>(distance);
      *marker = at;
      found = true;
    }
  }
  EdlCut cut;
  // AddSceneMarker knows only the cuts read before it, so a later one may cover the marker. The
  // jump then goes to the end of that cut.
  if (found && FindCut(*marker, &cut) && cut.action == EdlAction::CUT)
    *marker = cut.end;
  return found;
}

// Builds a short summary with a letter and a count for each kind present: two cuts, three breaks
// and six markers give "c2b3s6". Without any entries it is "-".
std::string CEdl::Describe() const
{
  int cuts = 0;
  int mutes = 0;
  int breaks = 0;
  for (const EdlCut& cut : m_cuts)
  {
    if (cut.action == EdlAction::CUT)
      ++cuts;
    else if (cut.action == EdlAction::MUTE)
      ++mutes;
    else if (cut.action == EdlAction::COMM_BREAK)
      ++breaks;
  }
  std::string text;
  if (cuts > 0)
    text += TextUtils::Format("c%i", cuts);
  if (mutes > 0)
    text += TextUtils::Format("m%i", mutes);
  if (breaks > 0)
    text += TextUtils::Format("b%i", breaks);
  if (HasSceneMarker())
    text += TextUtils::Format("s%zu", m_sceneMarkers.size());
  return text.empty() ? "-" : text;
}

// Tidies the commercial breaks in a fixed order: merge neighbours, stretch the first one to the
// start, drop the short ones, then set markers. Dropping comes after merging so that short pieces
// can first join into a longer break.
void CEdl::MergeShortCommBreaks()
{
  const char* where = "CEdl::MergeShortCommBreaks";
  // This step does not depend on the merge setting. The length is the one AddCut stored, after its
  // adjustments.
  if (!m_cuts.empty() && m_cuts[0].action == EdlAction::COMM_BREAK &&
      m_cuts[0].end - m_cuts[0].start < 5000)
  {
    CLog::Log(LOGDEBUG, "%s - Removing short commercial break at start [%s - %s]. <5 seconds",
              where, FormatTime(m_cuts[0].start).c_str(), FormatTime(m_cuts[0].end).c_str());
    m_cuts.erase(m_cuts.begin());
  }

  const auto& settings = CAdvancedSettings::GetInstance();
  if (settings.edlMergeShortCommBreaks)
  {
    for (size_t i = 0; i + 1 < m_cuts.size();)
    {
      const EdlCut& a = m_cuts[i];
      const EdlCut& b = m_cuts[i + 1];
      // Both the joined length and the gap must stay under their limits. With limits of 300 and 60
      // seconds, breaks at 100-160 and 200-260 seconds span 160 with a gap of 40 and become
      // 100-260. A mute or cut between two breaks keeps them apart, as only direct neighbours are
      // compared.
      if (a.action == EdlAction::COMM_BREAK && b.action == EdlAction::COMM_BREAK &&
          b.end - a.start < settings.edlMaxCommBreakLength * 1000 &&
          b.start - a.end < settings.edlMaxCommBreakGap * 1000)
      {
        // A copy, because a and b refer into the vector and erasing and overwriting change what
        // they refer to. The index stays where it is, so the merged break is tried against the
        // next one as well.
        EdlCut merged{a.start, b.end, EdlAction::COMM_BREAK};
        CLog::Log(LOGDEBUG,
                  "%s - Consolidating commercial break [%s - %s] and [%s - %s] to: [%s "
                  "- %s]",
                  where, FormatTime(a.start).c_str(), FormatTime(a.end).c_str(),
                  FormatTime(b.start).c_str(), FormatTime(b.end).c_str(),
                  FormatTime(merged.start).c_str(), FormatTime(merged.end).c_str());
        m_cuts.erase(m_cuts.begin() + static_cast<long>(i) + 1);
        m_cuts[i] = merged;
      }
      else
        ++i;
    }

    if (!m_cuts.empty() && m_cuts[0].action == EdlAction::COMM_BREAK &&
        m_cuts[0].start < settings.edlMaxStartGap * 1000)
    {
      // A start of 0 also exempts this break from the minimum length below and from getting a
      // start marker.
      m_cuts[0].start = 0;
      CLog::Log(LOGDEBUG, "%s - Expanding first commercial break back to start [%s - %s].", where,
                FormatTime(m_cuts[0].start).c_str(), FormatTime(m_cuts[0].end).c_str());
    }

    for (auto it = m_cuts.begin(); it != m_cuts.end();)
    {
      if (it->action == EdlAction::COMM_BREAK && it->start > 0 &&
          it->end - it->start < settings.edlMinCommBreakLength * 1000)
      {
        CLog::Log(LOGDEBUG,
                  "%s - Removing short commercial break [%s - %s]. Minimum length: %i seconds",
                  where, FormatTime(it->start).c_str(), FormatTime(it->end).c_str(),
                  settings.edlMinCommBreakLength);
        it = m_cuts.erase(it);
      }
      else
        ++it;
    }
  }

  // Copy first: adding markers looks the cuts up.
  const std::vector<EdlCut> cuts = m_cuts;
  for (const EdlCut& cut : cuts)
  {
    if (cut.action != EdlAction::COMM_BREAK)
      continue;
    // Set last, so that the markers match the breaks that remain. A break at 0 needs none at its
    // start. The end marker lets a jump to the next scene skip the rest of a break.
    if (cut.start > 0)
      AddSceneMarker(cut.start);
    AddSceneMarker(cut.end);
  }
}
