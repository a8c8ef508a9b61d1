#pragma once

class CDVDOverlayText;

// MicroDVD and MPL2 cue text: "{y:b}"-style codes at a line's start, a
// leading "/" for italics and "|" between lines. Lower-case codes last to the
// end of their line, upper-case ones to the end of the cue.
class CDVDSubtitleTagBraces
{
public:
  void AppendLine(CDVDOverlayText* overlay, const char* text, int length);

private:
  int m_bold = 0;
  int m_italic = 0;
  int m_color = 0;
};
