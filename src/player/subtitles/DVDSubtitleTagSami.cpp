/*
 * Translates cue text tag by tag: each tag is cut out of the line and, if known, replaced by GUI
 * markup. CompilePatterns must have succeeded before AppendLine can do its work. The flags for
 * open markup and for a hidden paragraph live in the object between calls, so a cue may span
 * several lines until CloseOpenTags ends it. ReadStyleClasses is a separate step that fills
 * classes from a SAMI head.
 */
#include "player/subtitles/DVDSubtitleTagSami.h"

#include "core/RegExp.h"
#include "core/TextUtils.h"
#include "player/subtitles/DVDOverlay.h"
#include "player/subtitles/DVDSubtitleStream.h"

#include <cctype>

namespace
{

constexpr const char* TagPattern = "(<[^>]*>|\\{[^\\}]*\\})";
// Group 1 is the option's name, group 2 its value without the quotes.
constexpr const char* OptionPattern = "([a-z]+)[ \t]*=[ \t]*(?:[\"'])?([^\"'> ]+)(?:[\"'])?(?:>)?";
// Matches a class only when it stands on one line with name, lang and SAMIType in that order.
constexpr const char* ClassPattern =
    "\\.([a-z]+)[ \t]*\\{[ \t]*name:([^;]*?);[ \t]*lang:([^;]*?);[ \t]*SAMIType:([^;]*?);[ \t]*\\}";

bool IsHexColor(const std::string& value)
{
  if (value.size() != 6)
    return false;
  for (const char c : value)
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      return false;
  return true;
}

} // namespace

CDVDSubtitleTagSami::~CDVDSubtitleTagSami()
{
  DeletePatterns();
}

void CDVDSubtitleTagSami::DeletePatterns()
{
  delete m_tags;
  m_tags = nullptr;
  delete m_tagOptions;
  m_tagOptions = nullptr;
}

bool CDVDSubtitleTagSami::CompilePatterns()
{
  // Frees the patterns of an earlier call; after a failure on the first pattern the second stays
  // null, and AppendLine does nothing.
  DeletePatterns();
  m_tags = new CRegExp(true);
  if (!m_tags->RegComp(TagPattern))
    return false;
  m_tagOptions = new CRegExp(true);
  return m_tagOptions->RegComp(OptionPattern);
}

void CDVDSubtitleTagSami::AppendLine(CDVDOverlayText* overlay, const char* text, int length,
                                     const char* language)
{
  if (m_tags == nullptr || m_tagOptions == nullptr || length < 0)
    return;
  std::string line(text, static_cast<size_t>(length));
  TextUtils::Trim(line);

  int pos = 0;
  int deleteStart = 0;
  auto insert = [&](const std::string& markup) {
    line.insert(static_cast<size_t>(pos), markup);
    pos += static_cast<int>(markup.size());
  };

  // The search resumes at pos, behind inserted markup. Unknown tags simply vanish, as the erase
  // comes before the tests.
  while ((pos = m_tags->RegFind(line, static_cast<unsigned int>(pos))) >= 0)
  {
    std::string tag = m_tags->GetMatch(0);
    line.erase(static_cast<size_t>(pos), tag.size());
    TextUtils::ToLower(tag);

    if (tag == "<b>" || tag == "{\\b1}")
    {
      m_bold = true;
      insert("[B]");
    }
    else if ((tag == "</b>" || tag == "{\\b0}") && m_bold)
    {
      m_bold = false;
      insert("[/B]");
    }
    else if (tag == "<i>" || tag == "{\\i1}")
    {
      m_italic = true;
      insert("[I]");
    }
    else if ((tag == "</i>" || tag == "{\\i0}") && m_italic)
    {
      m_italic = false;
      insert("[/I]");
    }
    else if ((tag == "</font>" || tag == "{\\c}") && m_color)
    {
      m_color = false;
      insert("[/COLOR]");
    }
    else if (TextUtils::StartsWith(tag, "{\\c&h") || TextUtils::StartsWith(tag, "{\\1c&h"))
    {
      // The digits begin after "{\c&h" or, one character later, after "{\1c&h". They are in blue,
      // green, red order: "{\c&H0000FF&}" yields "0000ff" and so "[COLOR FFff0000]", which is red.
      const size_t prefix = tag[2] == '1' ? 6 : 5;
      const std::string bgr = tag.substr(prefix, 6);
      // A short value is no colour: the block only goes.
      if (bgr.size() == 6)
      {
        m_color = true;
        insert("[COLOR FF" + bgr.substr(4, 2) + bgr.substr(2, 2) + bgr.substr(0, 2) + "]");
      }
    }
    else if (TextUtils::StartsWith(tag, "<font"))
    {
      int offset = 5;
      while ((offset = m_tagOptions->RegFind(tag, static_cast<unsigned int>(offset))) >= 0)
      {
        const std::string name = m_tagOptions->GetMatch(1);
        std::string value = m_tagOptions->GetMatch(2);
        // Both groups hold at least one character, so the search moves on with each option.
        offset += static_cast<int>(name.size() + value.size());
        if (name != "color")
          continue;
        m_color = true;
        std::string markup = "[COLOR ";
        // Hex values get an opaque "FF" in front: "#00ff00" gives "[COLOR FF00ff00]". A name such
        // as "yellow" goes through as it is.
        if (!value.empty() && value[0] == '#')
        {
          value.erase(0, 1);
          markup += "FF";
        }
        else if (IsHexColor(value))
          markup += "FF";
        insert(markup + value + "]");
      }
    }
    else if (language != nullptr && TextUtils::StartsWith(tag, "<p "))
    {
      int offset = 3;
      while ((offset = m_tagOptions->RegFind(tag, static_cast<unsigned int>(offset))) >= 0)
      {
        const std::string name = m_tagOptions->GetMatch(1);
        const std::string value = m_tagOptions->GetMatch(2);
        offset += static_cast<int>(name.size() + value.size());
        if (name != "class")
          continue;
        // m_language means that the text from deleteStart on is in another language. With language
        // "encc", "<p class=krcc>A<p class=encc>B" sets it at the first tag, drops "A" at the
        // second and leaves "B".
        if (m_language)
        {
          line.erase(static_cast<size_t>(deleteStart), static_cast<size_t>(pos - deleteStart));
          pos = deleteStart;
        }
        if (value == language)
          m_language = false;
        else
        {
          m_language = true;
          deleteStart = pos;
        }
        break;
      }
    }
    else if (tag == "</p>" && m_language)
    {
      line.erase(static_cast<size_t>(deleteStart), static_cast<size_t>(pos - deleteStart));
      pos = deleteStart;
      m_language = false;
    }
    else if (tag == "<br>" && !line.empty())
      insert("\n");
  }

  // The paragraph is still open: the rest of the line goes, and as the flag stays set the next
  // line is hidden from its start.
  if (m_language)
    line.erase(static_cast<size_t>(deleteStart));
  if (line.empty())
    return;
  if (line.back() == '\n')
    line.pop_back();
  overlay->AddElement(new CDVDOverlayText::CElementText(line));
}

// Ends a cue: closing markup follows as elements of its own, then all state is cleared, so the
// next cue starts plain and with no paragraph hidden.
void CDVDSubtitleTagSami::CloseOpenTags(CDVDOverlayText* overlay)
{
  if (m_bold)
    overlay->AddElement(new CDVDOverlayText::CElementText(std::string("[/B]")));
  if (m_italic)
    overlay->AddElement(new CDVDOverlayText::CElementText(std::string("[/I]")));
  if (m_color)
    overlay->AddElement(new CDVDOverlayText::CElementText(std::string("[/COLOR]")));
  m_bold = false;
  m_italic = false;
  m_color = false;
  m_language = false;
}

void CDVDSubtitleTagSami::ReadStyleClasses(CDVDSubtitleStream* stream)
{
  CRegExp classPattern(true);
  if (!classPattern.RegComp(ClassPattern))
    return;

  char line[1024];
  bool inStyle = false;
  // Stops at "<BODY>" or the end of the style block, whichever comes first, and leaves the stream
  // behind that line for the caller to read on.
  while (stream->ReadLine(line, sizeof(line)))
  {
    if (TextUtils::StartsWithNoCase(line, "<BODY>"))
      break;
    if (!inStyle)
    {
      inStyle = TextUtils::StartsWithNoCase(line, "<STYLE TYPE=\"text/css\">");
      continue;
    }
    if (TextUtils::StartsWithNoCase(line, "</STYLE>"))
      break;
    // ".encc { name: English; lang: en-US; SAMIType: CC; }" gives the id "encc" and, once trimmed,
    // the name "English".
    if (classPattern.RegFind(line) < 0)
      continue;
    SLangclass langClass;
    langClass.id = classPattern.GetMatch(1);
    langClass.name = classPattern.GetMatch(2);
    langClass.lang = classPattern.GetMatch(3);
    langClass.samiType = classPattern.GetMatch(4);
    TextUtils::Trim(langClass.name);
    TextUtils::Trim(langClass.lang);
    TextUtils::Trim(langClass.samiType);
    classes.push_back(langClass);
  }
}
