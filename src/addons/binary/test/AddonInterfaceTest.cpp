// The shared C header laid out the same by the C++ build and by a C
// compiler, and the sizes the add-on libraries rely on.
#include "addons/binary/AddonInterface.h"

#include "testsupport/ToolRunner.h"

#include <cstddef>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace
{

std::map<std::string, size_t> CppLayout()
{
  std::map<std::string, size_t> layout;
#define SIZE(type) layout[std::string("sizeof(") + #type + ")"] = sizeof(type)
#define OFFSET(type, field) layout[std::string(#type) + "." + #field] = offsetof(type, field)
#include "addons/binary/test/AddonLayoutList.inc"
#undef SIZE
#undef OFFSET
  return layout;
}

TEST(AddonInterfaceTest, TheCBuildLaysTheInterfaceOutAsThisOneDoes)
{
  std::string output;
  ASSERT_EQ(0, testsupport::RunToolForOutput({PEMTAR_ADDON_LAYOUT_C}, output));
  std::map<std::string, size_t> layout;
  std::istringstream lines(output);
  std::string name;
  size_t value = 0;
  while (lines >> name >> value)
    layout[name] = value;
  EXPECT_EQ(CppLayout(), layout);

  // Every table entry one pointer of 8 bytes; the setting record padded.
  const std::map<std::string, size_t> fixed = {{"sizeof(ADDON_StructSetting)", 48},
                                               {"sizeof(AudioDecoder)", 6 * 8},
                                               {"sizeof(AudioEncoder)", 5 * 8},
                                               {"sizeof(Visualisation)", 10 * 8},
                                               {"sizeof(ScreenSaver)", 3 * 8},
                                               {"sizeof(CB_AddOnLib)", 27 * 8},
                                               {"sizeof(AddonCB)", 14 * 8},
                                               {"CB_AddOnLib.RemoveDirectory", 26 * 8},
                                               {"AddonCB.ADSPLib_UnRegisterMe", 13 * 8},
                                               {"sizeof(AddonSinkFormat)", 368},
                                               {"AddonSinkFormat.frames", 356},
                                               {"sizeof(CB_AudioEngineLib)", 27 * 8},
                                               {"CB_AudioEngineLib.AEStream_Discontinuity", 26 * 8},
                                               {"sizeof(AddonCodec)", 8},
                                               {"sizeof(CB_CODECLib)", 8},
                                               {"sizeof(CB_GUILib)", 120 * 8},
                                               {"CB_GUILib.Window_New", 5 * 8},
                                               {"CB_GUILib.Control_Spin_SetVisible", 39 * 8},
                                               {"CB_GUILib.ListItem_Create", 54 * 8},
                                               {"CB_GUILib.Dialog_Select", 119 * 8}};
  for (const auto& [key, size] : fixed)
    EXPECT_EQ(size, layout[key]) << key;
}

} // namespace
