#pragma once

#include <string>
#include <vector>

class CDVDOverlayText;
class CDVDSubtitleStream;
class CRegExp;

// HTML-like tags (SAMI, SubRip) and SSA brace blocks in cue text, turned into
// the GUI's markup. Open markup carries over from line to line of one parse.
class CDVDSubtitleTagSami
{
public:
  struct SLangclass
  {
    std::string id;
    std::string name;
    std::string lang;
    std::string samiType;
  };

  CDVDSubtitleTagSami() = default;
  CDVDSubtitleTagSami(const CDVDSubtitleTagSami&) = delete;
  CDVDSubtitleTagSami& operator=(const CDVDSubtitleTagSami&) = delete;
  virtual ~CDVDSubtitleTagSami();

  bool CompilePatterns();
  // language may be null: no paragraph is filtered out.
  void AppendLine(CDVDOverlayText* overlay, const char* text, int length, const char* language);
  void CloseOpenTags(CDVDOverlayText* overlay);
  // The style classes of a SAMI head, up to and including its "<BODY>" line.
  void ReadStyleClasses(CDVDSubtitleStream* stream);

  std::vector<SLangclass> classes;

private:
  void DeletePatterns();

  CRegExp* m_tags = nullptr;
  CRegExp* m_tagOptions = nullptr;
  bool m_bold = false;
  bool m_italic = false;
  bool m_color = false;
  bool m_language = false;
};
