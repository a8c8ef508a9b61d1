#pragma once

#include "addons/binary/AddonDll.h"

#include <memory>
#include <string>

namespace ADDON
{

using ScreenSaverDll = CAddonDll<DllAddon<ScreenSaver, SCR_PROPS>, ScreenSaver, SCR_PROPS>;

// A screensaver add-on: a binary library drawing over the whole screen in
// the screensaver window, or a script run on its own thread whose stop is
// put off by 15 seconds, so a screensaver that comes back at once carries
// on. GUI thread; the pending stop runs on the alarm clock's thread.
class CScreenSaver : public ScreenSaverDll
{
public:
  // The alarm that stops a script screensaver after its window closed.
  static constexpr const char* StopAlarm = "sssssscreensaver";
  static constexpr float StopDelaySeconds = 15.0f;

  explicit CScreenSaver(const std::string& id);
  explicit CScreenSaver(const AddonProps& props);
  explicit CScreenSaver(const CPluginExtension* ext);
  CScreenSaver(const CScreenSaver& other);
  ~CScreenSaver() override;

  AddonPtr Clone() const override { return std::make_shared<CScreenSaver>(*this); }
  bool IsInUse() const override;

  bool StartScreenSaver();
  void Destroy();
  // The window's start and frame; nothing unless the library runs.
  void Start();
  void Render();
  bool IsScript() const;

  const SCR_PROPS* Props() const { return m_props.get(); }
  // The built-in command that stops the script at this library path,
  // quoted for the command parser.
  static std::string StopCommand(const std::string& libPath);

private:
  struct PropsDeleter
  {
    void operator()(SCR_PROPS* props) const;
  };
  std::unique_ptr<SCR_PROPS, PropsDeleter> m_props;
};

} // namespace ADDON
