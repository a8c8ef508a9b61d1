// exportlibrary(music ...): the library export from the settings, where it
// asks what to write, and from remote clients, which say it.
#include "music/scanner/MusicLibraryBuiltins.h"

#include "commands/Builtins.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogYesNo.h"
#include "dialogs/LibraryExportDialogs.h"
#include "music/database/MusicDatabase.h"
#include "paths/PathUtils.h"

#include <string>
#include <vector>

namespace
{

bool IsTrue(const std::string& text)
{
  return TextUtils::EqualsNoCase(text, "true");
}

} // namespace

// exportlibrary(music): single file (to a chosen folder) or separate files,
// then images and overwrite for separate files.
// exportlibrary(music, false, folder): one file in the folder.
// exportlibrary(music, true, images, overwrite): NFOs beside the music.
int CMusicLibraryBuiltins::ExportLibrary(const std::vector<std::string>& parameters)
{
  if (!TextUtils::EqualsNoCase(parameters[0], "music"))
  {
    CLog::Log(LOGERROR, "ExportLibrary: no library '%s'", parameters[0].c_str());
    return -1;
  }

  bool singleFile = true;
  bool images = false;
  bool overwrite = false;
  std::string folder;
  if (parameters.size() > 1)
  {
    singleFile = !IsTrue(parameters[1]);
    if (singleFile && parameters.size() > 2)
      folder = parameters[2];
    if (!singleFile)
    {
      images = parameters.size() > 2 && IsTrue(parameters[2]);
      overwrite = parameters.size() > 3 && IsTrue(parameters[3]);
    }
  }
  else
  {
    if (!LIBRARY_EXPORT::AskSingleFile(20196, 20426, singleFile))
      return -1;
    if (!singleFile)
    {
      images = CGUIDialogYesNo::ShowAndGetInput(CVariant(20196), CVariant(20430));
      overwrite = CGUIDialogYesNo::ShowAndGetInput(CVariant(20196), CVariant(20431));
    }
  }

  const bool asked = parameters.size() == 1;
  if (singleFile && folder.empty() && !LIBRARY_EXPORT::BrowseFolder(folder))
    return -1;
  if (singleFile && folder.empty())
  {
    CLog::Log(LOGERROR, "ExportLibrary: no folder to export to");
    return -1;
  }

  CMusicDatabase db;
  if (!db.Open())
    return -1;
  const std::string file = singleFile ? PathUtils::AddFileToFolder(folder, "musicdb.xml") : "";
  const bool exported = db.ExportToXML(file, singleFile, images, overwrite);
  db.Close();
  // A refused export said why on the screen.
  if (!exported)
    return -1;
  // The user who chose is told where it went; a client's call is answered.
  if (asked && singleFile)
    LIBRARY_EXPORT::TellWritten(20196, file, file);
  else if (asked)
    LIBRARY_EXPORT::TellWrittenBesideMedia(20196);
  return 0;
}

BuiltinCommandMap CMusicLibraryBuiltins::GetOperations()
{
  return {{"exportlibrary", {1, &CMusicLibraryBuiltins::ExportLibrary}}};
}
