#pragma once

// The controls the settings windows' files in the tests share.

#include <string>

namespace settingswindowtest
{

// What a settings window makes its rows from: button, toggle, spin, the
// category button, separator and edit.
inline std::string RowTemplates()
{
  return R"(  <control type="button" id="7"><width>800</width><height>40</height></control>
  <control type="radiobutton" id="8"><width>800</width><height>40</height></control>
  <control type="spincontrolex" id="9"><width>800</width><height>40</height></control>
  <control type="button" id="10"><width>300</width><height>40</height></control>
  <control type="image" id="11"><width>800</width><height>4</height></control>
  <control type="edit" id="12"><width>800</width><height>40</height></control>
)";
}

// A settings window's file up to its own last controls, which each test
// adds before closing the list.
inline std::string SettingsControls()
{
  return R"(<defaultcontrol>3</defaultcontrol><controls>
  <control type="label" id="2"><width>400</width><height>40</height></control>
  <control type="grouplist" id="3"><width>300</width><height>600</height></control>
  <control type="grouplist" id="5"><width>800</width><height>600</height></control>
  <control type="label" id="6"><width>400</width><height>40</height></control>
)" + RowTemplates() +
         R"(  <control type="sliderex" id="13"><width>800</width><height>40</height></control>
  <control type="label" id="14"><width>800</width><height>40</height></control>
)";
}

} // namespace settingswindowtest
