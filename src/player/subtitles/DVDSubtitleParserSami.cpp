/*
 * Turns a SAMI file into overlays. The style classes are read first from the head, and the cue
 * loop goes on from where that stopped, without a rewind. Each SYNC tag ends the running cue and
 * starts the next, while one converter carries open markup across the lines of a cue.
 */
#include "player/subtitles/DVDSubtitleParserSami.h"

#include "core/Log.h"
#include "core/RegExp.h"
#include "core/TextUtils.h"
#include "paths/PathUtils.h"
#include "player/PlayerTime.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitleStream.h"
#include "player/subtitles/DVDSubtitleTagSami.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

constexpr double DefaultCueLength = 4 * 1000000.0;
// Where a class name is looked for in the file name.
constexpr size_t LanguageNamePosition = 9;

} // namespace

bool CDVDSubtitleParserSami::Open(CDVDStreamHints&)
{
  if (!OpenStream())
    return false;
  CRegExp sync(true);
  if (!sync.RegComp("<SYNC START=([0-9]+)>"))
    return false;

  const std::string fileName = PathUtils::GetFileName(m_filename);
  CDVDSubtitleTagSami converter;
  if (!converter.CompilePatterns())
    return false;
  converter.ReadStyleClasses(m_stream.get());

  std::string language;
  if (converter.classes.size() >= 2)
  {
    for (const CDVDSubtitleTagSami::SLangclass& langClass : converter.classes)
    {
      // The size check keeps compare from throwing on a short name. "Film2010.English.smi" has
      // "English" at position 9 and so picks the class of that name.
      if (fileName.size() >= LanguageNamePosition &&
          fileName.compare(LanguageNamePosition, langClass.name.size(), langClass.name) == 0)
      {
        language = langClass.id;
        // AppendLine compares against tags it has lower-cased.
        TextUtils::ToLower(language);
        break;
      }
    }
  }
  const char* lang = language.empty() ? nullptr : language.c_str();

  CDVDOverlayText* current = nullptr;
  char line[1024];
  while (m_stream->ReadLine(line, sizeof(line)))
  {
    size_t length = std::strlen(line);
    // ReadLine cuts only the "\n", so files with CRLF line ends leave this behind.
    if (length > 0 && line[length - 1] == '\r')
      line[--length] = '\0';
    const char* rest = line;
    const int pos = sync.RegFind(line);
    if (pos >= 0)
    {
      const double time = std::atof(sync.GetMatch(1).c_str()) * 1000000.0 / 1000.0;
      if (current != nullptr)
      {
        // Text before the tag still belongs to the old cue, so it is added before that cue's tags
        // are closed.
        converter.AppendLine(current, line, pos, lang);
        current->stopTime = time;
        converter.CloseOpenTags(current);
      }
      current = new CDVDOverlayText();
      current->startTime = time;
      current->stopTime = NOPTS_VALUE;
      // Added while still empty; its text and stop time follow through current as more lines are
      // read.
      m_collection.Add(current);
      rest = line + pos + sync.GetMatch(0).size();
    }
    if (current != nullptr)
      converter.AppendLine(current, rest, static_cast<int>(std::strlen(rest)), lang);
  }

  // A cue without a stop would count as ended at once and never show.
  if (current != nullptr && current->stopTime == NOPTS_VALUE)
  {
    current->stopTime = current->startTime + DefaultCueLength;
    CLog::Log(LOGDEBUG, "%s - last cue at %.0f has no end, shown for %.0f",
              "CDVDSubtitleParserSami::Open", current->startTime, DefaultCueLength);
  }
  m_collection.Sort();
  return true;
}
