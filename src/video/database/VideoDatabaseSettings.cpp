// Per-file player settings, the part times of stacks and the play state of
// files.
#include "commands/AnnouncementManager.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "database/Dataset.h"
#include "items/FileItem.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/MediaSettings.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseServices.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

std::string Redacted(const std::string& path)
{
  return CURL::GetRedacted(path);
}

// "!" escapes LIKE's wildcards, so a folder named "a_b" or "100%" matches
// only itself; "!" works alike on both engines, unlike the backslash.
std::string LikePrefix(const std::string& path)
{
  // The pattern for "a_b/" is "a!_b/%". The closing "%" also matches nothing at all, so the folder
  // itself is found along with what lies below it.
  return CDatabase::EscapeLike(path) + "%";
}

} // namespace

// Gives true only when a stored row was read in full. In every other case settings keeps what the
// caller put there, so defaults set before the call survive.
bool CVideoDatabase::GetVideoSettings(int idFile, CVideoSettings& settings)
{
  try
  {
    if (idFile < 0 || !IsOpen())
      return false;
    m_dataset->Query(PrepareSQL("select * from settings where settings.idFile = '%i'", idFile));
    if (m_dataset->GetRowCount() <= 0)
    {
      m_dataset->Close();
      return false;
    }
    // Collected in a local first: a field that throws halfway must not leave the caller with a mix
    // of old and stored values.
    CVideoSettings read;
    // Reads from the dataset's current row, so every use has to come before the Close below.
    const auto field = [this](const char* name) { return m_dataset->FieldValueByName(name); };
    read.audioDelay = field("AudioDelay").GetAsFloat();
    read.audioStream = field("AudioStream").GetAsInt();
    read.brightness = field("Brightness").GetAsFloat();
    read.contrast = field("Contrast").GetAsFloat();
    read.pixelRatio = field("PixelRatio").GetAsFloat();
    read.nonLinearStretch = field("NonLinStretch").GetAsBool();
    read.noiseReduction = field("NoiseReduction").GetAsFloat();
    read.postProcess = field("PostProcess").GetAsBool();
    read.sharpness = field("Sharpness").GetAsFloat();
    read.zoomAmount = field("ZoomAmount").GetAsFloat();
    read.verticalShift = field("VerticalShift").GetAsFloat();
    read.gamma = field("Gamma").GetAsFloat();
    read.subtitleDelay = field("SubtitleDelay").GetAsFloat();
    read.showSubtitles = field("SubtitlesOn").GetAsBool();
    read.subtitleStream = field("SubtitleStream").GetAsInt();
    read.viewMode = field("ViewMode").GetAsInt();
    read.resumeTime = field("ResumeTime").GetAsInt();
    read.deinterlaceMode = field("DeinterlaceMode").GetAsInt();
    read.interlaceMethod = field("Deinterlace").GetAsInt();
    read.volumeAmplification = field("VolumeAmplification").GetAsFloat();
    read.outputToAllSpeakers = field("OutputToAllSpeakers").GetAsBool();
    read.scalingMethod = field("ScalingMethod").GetAsInt();
    read.stereoMode = field("StereoMode").GetAsInt();
    read.stereoInvert = field("StereoInvert").GetAsBool();
    // Not read from the row, unlike the values above: it starts as false with each load.
    read.subtitleCached = false;
    m_dataset->Close();
    settings = read;
    return true;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetVideoSettings");
  }
  return false;
}

// Stores the settings for the file at path, updating its row if there is one and inserting it
// otherwise. Nothing is written when AddFile gives no valid id. Failures are logged and not
// reported to the caller.
void CVideoDatabase::SetVideoSettings(const std::string& path, const CVideoSettings& settings)
{
  try
  {
    if (!IsOpen())
      return;
    const int idFile = AddFile(path);
    if (idFile < 0)
      return;
    // The look-up and the write are one step for any other writer of the row.
    BeginTransaction();
    m_dataset->Query(PrepareSQL("select * from settings where idFile=%i", idFile));
    // Taken before Close, as the answer belongs to the open result.
    const bool stored = m_dataset->GetRowCount() > 0;
    m_dataset->Close();
    const CVideoSettings& s = settings;
    // The SQL is formatted printf-style, where %f takes a double and %i an int; these two give
    // exactly those types for the float and bool settings.
    const auto f = [](float value) { return static_cast<double>(value); };
    const auto b = [](bool value) { return value ? 1 : 0; };
    if (stored)
    {
      // The values are matched to the placeholders by position alone, so a new column needs its
      // name, its placeholder and its argument at the same place in each list. This first part
      // ends in a comma and is completed by the one below.
      std::string sql = PrepareSQL(
          "update settings set "
          "Deinterlace=%i,ViewMode=%i,ZoomAmount=%f,PixelRatio=%f,VerticalShift=%f,AudioStream=%"
          "i,SubtitleStream=%i,SubtitleDelay=%f,SubtitlesOn=%i,Brightness=%f,Contrast=%f,Gamma=%"
          "f,VolumeAmplification=%f,AudioDelay=%f,OutputToAllSpeakers=%i,Sharpness=%f,"
          "NoiseReduction=%f,NonLinStretch=%i,PostProcess=%i,ScalingMethod=%i,DeinterlaceMode=%i,",
          s.interlaceMethod, s.viewMode, f(s.zoomAmount), f(s.pixelRatio), f(s.verticalShift),
          s.audioStream, s.subtitleStream, f(s.subtitleDelay), b(s.showSubtitles), f(s.brightness),
          f(s.contrast), f(s.gamma), f(s.volumeAmplification), f(s.audioDelay),
          b(s.outputToAllSpeakers), f(s.sharpness), f(s.noiseReduction), b(s.nonLinearStretch),
          b(s.postProcess), s.scalingMethod, s.deinterlaceMode);
      // Carries the where clause. Without it the update would overwrite the settings of every
      // file.
      sql += PrepareSQL("ResumeTime=%i,StereoMode=%i,StereoInvert=%i where idFile=%i\n",
                        s.resumeTime, s.stereoMode, b(s.stereoInvert), idFile);
      m_dataset->Exec(sql);
      CommitTransaction();
      return;
    }
    // The column order differs from the update's: ResumeTime stands after OutputToAllSpeakers
    // here, but near the end there. The 25 columns, placeholders and arguments must stay in step,
    // so a list copied from the update would not fit.
    std::string sql =
        "INSERT INTO settings (idFile,Deinterlace,ViewMode,ZoomAmount,PixelRatio, VerticalShift, "
        "AudioStream,SubtitleStream,SubtitleDelay,SubtitlesOn,Brightness,Contrast,Gamma,"
        "VolumeAmplification,AudioDelay,OutputToAllSpeakers,ResumeTime,Sharpness,NoiseReduction,"
        "NonLinStretch,PostProcess,ScalingMethod,DeinterlaceMode,StereoMode,StereoInvert) VALUES ";
    sql += PrepareSQL(
        "(%i,%i,%i,%f,%f,%f,%i,%i,%f,%i,%f,%f,%f,%f,%f,%i,%i,%f,%f,%i,%i,%i,%i,%i,%i)", idFile,
        s.interlaceMethod, s.viewMode, f(s.zoomAmount), f(s.pixelRatio), f(s.verticalShift),
        s.audioStream, s.subtitleStream, f(s.subtitleDelay), b(s.showSubtitles), f(s.brightness),
        f(s.contrast), f(s.gamma), f(s.volumeAmplification), f(s.audioDelay),
        b(s.outputToAllSpeakers), s.resumeTime, f(s.sharpness), f(s.noiseReduction),
        b(s.nonLinearStretch), b(s.postProcess), s.scalingMethod, s.deinterlaceMode, s.stereoMode,
        b(s.stereoInvert));
    m_dataset->Exec(sql);
    CommitTransaction();
    return;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::SetVideoSettings",
              Redacted(path).c_str());
  }
  // Reached only from the catch, since the paths without an exception have all returned, and
  // undoes a write that was begun but not committed.
  RollbackTransaction();
}

// An empty path clears the settings of all files, any other those of the files in that folder and
// its subfolders. Only rows of the settings table go; the files and their paths stay known.
void CVideoDatabase::EraseVideoSettings(const std::string& path)
{
  try
  {
    if (!IsOpen())
      return;
    if (path.empty())
    {
      CLog::Log(LOGINFO, "Deleting settings information for all files");
      m_dataset->Exec("DELETE FROM settings");
      return;
    }
    CLog::Log(LOGINFO, "Deleting settings information for all files under %s",
              Redacted(path).c_str());
    // The prefix is compared with the folder in path.strPath, not with file names: "videos/" takes
    // in files stored under "videos/" and "videos/old/".
    m_dataset->Exec(PrepareSQL("DELETE FROM settings WHERE idFile IN (SELECT idFile FROM files "
                               "INNER JOIN path ON path.idPath = files.idPath WHERE path.strPath "
                               "LIKE '%s' ESCAPE '!')",
                               LikePrefix(path).c_str()));
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::EraseVideoSettings");
  }
}

// Reads back what SetStackTimes stored. The result is true only if the times add up to more than
// zero, so a row holding just "0" counts as having no usable times.
bool CVideoDatabase::GetStackTimes(const std::string& path, std::vector<int>& times)
{
  try
  {
    if (!IsOpen())
      return false;
    const int idFile = GetFileId(path);
    if (idFile < 0)
      return false;
    m_dataset->Query(PrepareSQL("select times from stacktimes where idFile=%i\n", idFile));
    if (m_dataset->GetRowCount() <= 0)
    {
      m_dataset->Close();
      return false;
    }
    const std::string text = m_dataset->FieldValueByName("times").GetAsString();
    m_dataset->Close();
    // Cleared only once a row has been read: with an unknown file or no row, the caller's vector
    // is unchanged. After this point it is replaced, even if the result turns out false.
    times.clear();
    long total = 0;
    for (const std::string& piece : TextUtils::Split(text, ","))
    {
      // A piece that does not start with a number becomes 0 and still takes its place, so later
      // parts keep their positions. "600,1200" gives two entries and a total of 1800.
      times.push_back(std::atoi(piece.c_str()));
      total += times.back();
    }
    return total > 0;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetStackTimes");
  }
  return false;
}

// Replaces the times of the stack at path. An empty vector just removes them, after which
// GetStackTimes returns false.
void CVideoDatabase::SetStackTimes(const std::string& path, const std::vector<int>& times)
{
  try
  {
    if (!IsOpen())
      return;
    const int idFile = AddFile(path);
    if (idFile < 0)
      return;
    // One transaction: a failed insert must not lose the times stored before.
    BeginTransaction();
    // Deleting first leaves one row per file at most, however often the times are stored.
    m_dataset->Exec(PrepareSQL("delete from stacktimes where idFile=%i", idFile));
    // No parts, no times: a stored empty text would read back as one part.
    if (!times.empty())
    {
      // The first number is written without a comma and the others each bring their own, so 600
      // and 1200 become "600,1200", the form GetStackTimes splits.
      std::string text = std::to_string(times.front());
      for (size_t i = 1; i < times.size(); ++i)
        text += "," + std::to_string(times[i]);
      m_dataset->Exec(PrepareSQL("insert into stacktimes (idFile,times) values (%i,'%s')\n", idFile,
                                 text.c_str()));
    }
    CommitTransaction();
    return;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s (%s) failed", "CVideoDatabase::SetStackTimes", Redacted(path).c_str());
  }
  RollbackTransaction();
}

// A negative id, meaning a file the database does not know, counts as played zero times. -1 is
// kept for a closed database or an exception, and callers that build on the count must tell the
// two apart.
int CVideoDatabase::GetPlayCount(int idFile)
{
  if (idFile < 0)
    return 0;
  try
  {
    if (!IsOpen())
      return -1;
    int count = 0;
    if (m_dataset->Query(PrepareSQL("select playCount from files WHERE idFile=%i", idFile)) &&
        m_dataset->GetRowCount() == 1)
      count = m_dataset->FieldValueByIndex(0).GetAsInt();
    m_dataset->Close();
    return count;
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::GetPlayCount");
  }
  return -1;
}

// Writes the count and the last played time, then announces the change for library entries. A
// count of 0 is stored as NULL. Without a tag the item's own is used, and a tag passed in takes
// precedence over it.
void CVideoDatabase::SetPlayCount(const CFileItem& item, int count, const CDateTime& date,
                                  const CVideoInfoTag* tag)
{
  try
  {
    if (!IsOpen())
      return;
    if (tag == nullptr)
      tag = item.GetVideoInfoTag();
    int idFile = -1;
    const std::string original = item.HasProperty("original_listitem_url")
                                     ? item.GetProperty("original_listitem_url").asString()
                                     : std::string();
    if (PathUtils::IsPlugin(original))
    {
      // The item is const and stays the caller's, so the plugin path is set on a copy.
      CFileItem copy(item);
      copy.SetPath(original);
      idFile = AddFile(copy);
    }
    else if (tag != nullptr && PathUtils::IsVideoDb(item.GetPath()))
      idFile = tag->m_iFileId != -1 ? tag->m_iFileId : AddFile(tag->m_strFileNameAndPath);
    else
      idFile = AddFile(item);
    if (idFile < 0)
      return;

    std::string sql;
    // A nonzero count always gets a time, the current one if no valid date came. A zero count
    // keeps a valid date, and without one clears both columns, as for a file never played.
    if (count != 0)
    {
      const CDateTime when = date.IsValid() ? date : CDateTime::GetCurrentDateTime();
      sql = PrepareSQL("update files set playCount=%i,lastPlayed='%s' where idFile=%i", count,
                       when.GetAsDBDateTime().c_str(), idFile);
    }
    else if (date.IsValid())
      sql = PrepareSQL("update files set playCount=NULL,lastPlayed='%s' where idFile=%i",
                       date.GetAsDBDateTime().c_str(), idFile);
    else
      sql = PrepareSQL("update files set playCount=NULL,lastPlayed=NULL where idFile=%i", idFile);
    m_dataset->Exec(sql);

    // Files outside the library have no entry to announce. The new state is already written at
    // this point, so returning here loses nothing.
    if (tag == nullptr || tag->m_iDbId <= 0)
      return;
    CVariant data(CVariant::VariantTypeObject);
    if (GetServices<VideoDatabaseServices>()->isLibraryUpdating())
      data["transaction"] = true;
    // Sent only when it differs from the count in the tag, so a listener can tell a new count from
    // a mere change of the last played time.
    if (count != tag->m_playCount)
      data["playcount"] = count;
    // The bus carries no item object: its id and kind stand for it.
    data["item"]["id"] = tag->m_iDbId;
    data["item"]["type"] = tag->m_type.Text();
    ANNOUNCEMENT::CAnnouncementManager::GetInstance().Announce(ANNOUNCEMENT::VideoLibrary, "vrin",
                                                               "OnUpdate", data);
  }
  catch (...)
  {
    CLog::Log(LOGERROR, "%s failed", "CVideoDatabase::SetPlayCount");
  }
}

int CVideoDatabase::PlayStateFileId(const CFileItem& item, const CVideoInfoTag* tag)
{
  if (tag == nullptr)
    tag = item.GetVideoInfoTag();
  if (tag != nullptr && PathUtils::IsVideoDb(item.GetPath()))
    return tag->m_iFileId != -1 ? tag->m_iFileId : GetFileId(tag->m_strFileNameAndPath);
  return GetFileId(item.GetPath());
}

// A count that could not be read is no base for a new one: it would clear
// the stored count.
void CVideoDatabase::IncreasePlayCount(const CFileItem& item, const CVideoInfoTag* tag)
{
  // A file not yet known reads as 0 and so is stored with 1. The invalid date passed below makes
  // SetPlayCount use the current time.
  const int count = GetPlayCount(PlayStateFileId(item, tag));
  if (count >= 0)
    SetPlayCount(item, count + 1, CDateTime(), tag);
}

void CVideoDatabase::RefreshLastPlayed(const CFileItem& item, const CVideoInfoTag* tag)
{
  // The count is written back unchanged with a new time. For a file with 0 plays this sets
  // lastPlayed and leaves playCount at NULL, so it does not become watched.
  const int count = GetPlayCount(PlayStateFileId(item, tag));
  if (count >= 0)
    SetPlayCount(item, count, CDateTime::GetCurrentDateTime(), tag);
}
