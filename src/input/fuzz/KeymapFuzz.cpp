// Key-map and IRSSmap.xml documents as users and peripherals write them:
// every section, device, joystick, touch and remote element, with any
// names, ids, attributes and patterns. Each input is loaded as both files.

#include "core/Log.h"
#include "core/LogLevels.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "input/ButtonTranslator.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

namespace
{

// A public constructor lets the harness load each input into a new translator, so no mapping
// carries over from the input before.
class CFuzzTranslator : public CButtonTranslator
{
public:
  CFuzzTranslator() = default;
};

struct Tree
{
  // The directories must exist before an input is written, and the special paths must point into
  // the temporary folder before Load looks for its files there.
  Tree()
  {
    // Comes first so that malformed documents do not spend the run on log output.
    CLog::SetLogLevel(LOG_LEVEL_NONE);
    testsupport::WireVfs();
    std::filesystem::create_directories(folder / "vrin/system/keymaps");
    std::filesystem::create_directories(folder / "profile");
    CSpecialPaths::SetVrinPath(folder.Path("vrin") + "/");
    CSpecialPaths::SetMasterProfilePath(folder.Path("profile") + "/");
    CSpecialPaths::SetProfilePath(folder.Path("profile") + "/");
  }
  // Constructed before the constructor body runs, which already takes its paths from it.
  testsupport::CTempFolder folder{"pemtar-fuzz-keymap"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Built on the first input and kept for the process; later inputs overwrite the same two files.
  static Tree tree;
  // The length comes from size because the data has no terminator and may hold NUL bytes.
  const std::string document(reinterpret_cast<const char*>(data), size);
  tree.folder.Write("vrin/system/keymaps/fuzz.xml", document);
  tree.folder.Write("vrin/system/IRSSmap.xml", document);

  CFuzzTranslator translator;
  if (!translator.Load())
    return 0;

  for (const int window : {-1, 10000, 10614, 14050})
  {
    for (const uint32_t code : {0xF041u, 0xF041u | CKey::ModifierLongpress, 11u, 256u, 0xE000u})
    {
      const CKey key(code, 0);
      translator.GetAction(window, key);
      translator.HasLongpressMapping(window, key);
    }
    int action = 0;
    std::string text;
    bool fullRange = false;
    // Both signs, zero and the limits of int are tried, since negating INT_MIN overflows; the last
    // id, 65537, has bits set in both 16-bit halves.
    for (const int id : {1, -1, 3, 0, INT_MIN, INT_MAX, 1 | (1 << 16)})
    {
      for (const short type : {1, 2, 4})
        translator.TranslateJoystickString(window, "USB Gamepad", id, type, action, text,
                                           fullRange);
    }
    translator.TranslateTouchAction(window, 511, 2, action, text);
  }
  translator.GetAxesConfig("USB Gamepad");
  translator.TranslateDeviceRemoteString("MCE", "OK");
  translator.Clear();
  return 0;
}
