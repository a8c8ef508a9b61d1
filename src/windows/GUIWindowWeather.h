#pragma once

#include "gui/engine/GUIWindow.h"

#include <string>

// Window 12600: the current conditions and the week's forecast of one of
// the weather add-on's locations, and the same data as window properties for
// skins. Reads the weather object; fetching is the object's own business.
class CGUIWindowWeather : public CGUIWindow
{
public:
  // An add-on's "Locations" beyond this is cut: the window loops over them.
  static constexpr unsigned int MaxLocations = 100;

  CGUIWindowWeather();
  ~CGUIWindowWeather() override;

  bool OnMessage(CGUIMessage& message) override;
  void FrameMove() override;

  unsigned int GetLocationCount() const { return m_maxLocation; }

  // The location's name as listed: cut at the last ", ", or "AreaCode i"
  // when shorter than two characters.
  static std::string LocationLabel(const std::string& name, int index);

protected:
  void OnInitWindow() override;

  void UpdateButtons();
  void UpdateLocations();
  void SetLocation(int location);
  void SetWeatherProperties();
  void ClearWeatherProperties();

private:
  unsigned int m_maxLocation = 0;
};
