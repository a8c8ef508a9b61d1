#pragma once

// The program runs a script only from an installed, enabled add-on: the
// scripts a test starts by key or command lie in one add-on of the user's.

#include <filesystem>
#include <fstream>
#include <string>

namespace apptest
{

// The folder of the user's script add-on `id` under `home` (the folder
// HOME names), with its addon.xml, a link to each entry of `scripts` when
// given, and an empty main file unless one of them is it.
inline std::filesystem::path ScriptAddonOf(const std::filesystem::path& home, const std::string& id,
                                           const std::filesystem::path& scripts = {})
{
  namespace fs = std::filesystem;
  const fs::path folder = home / ".local/share/Mivo/addons" / id;
  fs::create_directories(folder);
  if (!scripts.empty())
  {
    for (const auto& entry : fs::directory_iterator(scripts))
    {
      const fs::path link = folder / entry.path().filename();
      if (!fs::exists(fs::symlink_status(link)))
        fs::create_symlink(fs::absolute(entry.path()), link);
    }
  }
  std::ofstream(folder / "addon.xml", std::ios::binary | std::ios::trunc)
      << "<addon id=\"" << id << "\" version=\"1.0.0\" name=\"" << id
      << "\" provider-name=\"Tester\"><extension point=\"vrin.python.script\" "
         "library=\"default.py\"/><extension point=\"vrin.addon.metadata\"><platform>all"
         "</platform></extension></addon>";
  if (!fs::exists(folder / "default.py"))
    std::ofstream(folder / "default.py", std::ios::binary) << "\n";
  return folder;
}

} // namespace apptest
