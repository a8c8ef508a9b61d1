#pragma once

// The rows every settings window's file of the tests holds.

namespace settingswindowtest
{

// The controls of a settings window's file up to its own last ones, which
// each test adds before closing the list.
inline constexpr const char* SettingsControls = R"(<defaultcontrol>3</defaultcontrol><controls>
  <control type="label" id="2"><width>400</width><height>40</height></control>
  <control type="grouplist" id="3"><width>300</width><height>600</height></control>
  <control type="grouplist" id="5"><width>800</width><height>600</height></control>
  <control type="label" id="6"><width>400</width><height>40</height></control>
  <control type="button" id="7"><width>800</width><height>40</height></control>
  <control type="radiobutton" id="8"><width>800</width><height>40</height></control>
  <control type="spincontrolex" id="9"><width>800</width><height>40</height></control>
  <control type="button" id="10"><width>300</width><height>40</height></control>
  <control type="image" id="11"><width>800</width><height>4</height></control>
  <control type="edit" id="12"><width>800</width><height>40</height></control>
  <control type="sliderex" id="13"><width>800</width><height>40</height></control>
  <control type="label" id="14"><width>800</width><height>40</height></control>
)";

} // namespace settingswindowtest
