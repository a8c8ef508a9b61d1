/*
 * Rewrites the brace codes of one cue as GUI markup, in place within a single string. Each pass of
 * the outer loop handles the codes at the start of one line, then moves to the next "|", closes
 * what ends there and puts in a line break. The three state members hold 0 for off, 1 for open to
 * the end of the line and 2 for open to the end of the cue. "{Y:b}{y:i}One|Two" becomes
 * "[B][I]One[/I][CR]Two[/B]".
 */
#include "player/subtitles/DVDSubtitleTagBraces.h"

#include "core/TextUtils.h"
#include "player/subtitles/DVDOverlay.h"

#include <cctype>
#include <string>

namespace
{

bool IsDollarHexColor(const std::string& value)
{
  if (value.size() != 7 || value[0] != '$')
    return false;
  for (size_t i = 1; i < value.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(value[i])))
      return false;
  return true;
}

} // namespace

void CDVDSubtitleTagBraces::AppendLine(CDVDOverlayText* overlay, const char* text, int length)
{
  m_bold = 0;
  m_italic = 0;
  m_color = 0;
  if (length < 0)
    return;
  std::string line(text, static_cast<size_t>(length));
  size_t pos = 0;
  // Leaves pos behind the new markup, so it is not scanned again.
  auto insert = [&](const std::string& markup) {
    line.insert(pos, markup);
    pos += markup.size();
  };

  while (true)
  {
    // Codes and slashes at the start of one line.
    while (pos < line.size())
    {
      if (line[pos] == '{')
      {
        const size_t colon = line.find(':', pos);
        // A brace without a colon or closing brace is ordinary text and ends the codes.
        if (colon == std::string::npos)
          break;
        const size_t close = line.find('}', colon);
        if (close == std::string::npos)
          break;
        const std::string name = line.substr(pos + 1, colon - pos - 1);
        std::string value = line.substr(colon + 1, close - colon - 1);
        // Only the value is lower-cased; the case of the name decides how long the code lasts.
        TextUtils::ToLower(value);
        // The block goes even if its code is unknown or already open; pos then stands at whatever
        // followed it.
        line.erase(pos, close - pos + 1);
        if ((name == "Y" || name == "y") && value == "b" && m_bold == 0)
        {
          m_bold = name == "Y" ? 2 : 1;
          insert("[B]");
        }
        else if ((name == "Y" || name == "y") && value == "i" && m_italic == 0)
        {
          m_italic = name == "Y" ? 2 : 1;
          insert("[I]");
        }
        else if ((name == "C" || name == "c") && IsDollarHexColor(value) && m_color == 0)
        {
          m_color = name == "C" ? 2 : 1;
          insert("[COLOR FF" + value.substr(1) + "]");
        }
      }
      else if (line[pos] == '/')
      {
        // With italics already on, the slash is only dropped.
        if (m_italic != 0)
          line.erase(pos, 1);
        else
        {
          m_italic = 1;
          line.replace(pos, 1, "[I]");
          pos += 3;
        }
      }
      else
        break;
    }

    const size_t bar = line.find('|', pos);
    if (bar == std::string::npos)
      break;
    // The closing markup goes in before the bar and pushes it along with pos, so pos still points
    // at it for the replacement.
    pos = bar;
    if (m_bold == 1)
    {
      insert("[/B]");
      m_bold = 0;
    }
    if (m_italic == 1)
    {
      insert("[/I]");
      m_italic = 0;
    }
    if (m_color == 1)
    {
      insert("[/COLOR]");
      m_color = 0;
    }
    line.replace(pos, 1, "[CR]");
    pos += 4;
  }

  // Whatever is still open, of either kind, closes with the cue.
  if (m_bold != 0)
    line += "[/B]";
  if (m_italic != 0)
    line += "[/I]";
  if (m_color != 0)
    line += "[/COLOR]";

  if (line.empty())
    return;
  if (line.back() == '\n')
    line.pop_back();
  overlay->AddElement(new CDVDOverlayText::CElementText(line));
}
