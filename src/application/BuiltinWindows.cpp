#include "application/BuiltinWindows.h"

#include "application/TestPatternWindow.h"
#include "gui/engine/GUIWindow.h"
#include "gui/engine/GUIWindowManager.h"

namespace
{

// The deletion order of the shut-down; 10012 stands twice.
constexpr int DestroyOrder[] = {
    12997, 10500, 10503, 10501, 10502, 12001, 12003, 10024, 10028, 10025, 10003, 10100, 10101,
    10109, 10110, 10105, 10111, 10106, 10114, 10120, 10122, 12000, 12002, 10103, 12005, 10130,
    10131, 10128, 10129, 10123, 10124, 10125, 10132, 10134, 10135, 10136, 10137, 10138, 10139,
    10146, 10140, 10141, 10145, 10152, 10153, 10615, 10616, 10617, 10618, 10619, 10620, 10621,
    10622, 10623, 10624, 10602, 10603, 10604, 10605, 10606, 10607, 10608, 10626, 10609, 10610,
    10611, 10600, 10154, 10155, 10147, 10148, 12999, 10029, 12006, 10004, 10034, 10012, 10008,
    10011, 10007, 12900, 12901, 12007, 10040, 10035, 10000, 10001, 10002, 12600, 10012, 10050};

CGUIWindow* PlainWindow(int id, const char* file, CGUIWindow::LOAD_TYPE type)
{
  auto* window = new CGUIWindow(id, file);
  window->SetLoadType(type);
  return window;
}

} // namespace

namespace BuiltinWindows
{

void Create(CGUIWindowManager& manager)
{
  // The home window is a plain window until its own class exists.
  manager.Add(PlainWindow(10000, "Home.xml", CGUIWindow::KEEP_IN_MEMORY));
  manager.Add(new CTestPatternWindow());
  manager.Add(PlainWindow(10035, "SkinSettings.xml", CGUIWindow::LOAD_EVERY_TIME));
}

void Destroy(CGUIWindowManager& manager)
{
  for (int id : DestroyOrder)
    manager.Delete(id);
}

} // namespace BuiltinWindows
