#pragma once

#include <cstdint>
#include <string>

// A colour of the skin: fixed (a colour name or hexadecimal ARGB), or an
// info label whose current text names the colour. GUI thread, under the GUI
// lock.
class CInfoColor
{
public:
  CInfoColor(std::uint32_t color = 0) : m_color(color) {}

  // "-" keeps the colour; "$VAR[...]" and "$INFO[...]" (any case) follow an
  // info, anything else is a fixed colour.
  void Parse(const std::string& label, int context);
  // Reads the info's text again; true when the colour changed. An empty
  // text gives 0.
  bool Update();

  operator std::uint32_t() const { return m_color; }
  int GetInfo() const { return m_info; }

private:
  int m_info = 0;
  std::uint32_t m_color;
};
