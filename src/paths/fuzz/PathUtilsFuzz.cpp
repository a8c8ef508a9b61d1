// Arbitrary bytes taken as a path by every helper: nothing may crash or
// recurse without end, and the helpers that promise it must round-trip.

#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Checks three properties by aborting when they fail; the calls whose results are cast to void are
// there only to run the code, so that a crash or a sanitizer report shows up.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Built with an explicit length, so NUL bytes inside the input are kept.
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::string folder;
  std::string file;
  PathUtils::Split(text, folder, file);
  // Split may cut anywhere but must not drop, add or change a byte.
  if (folder + file != text)
    std::abort();

  if (PathUtils::URLDecodePath(PathUtils::URLEncodePath(text)) != text)
    std::abort();

  // Collapsing must be finished after one pass: a second pass may find nothing left to do.
  const std::string collapsed = PathUtils::CollapseSlashes(text, '/');
  if (PathUtils::CollapseSlashes(collapsed, '/') != collapsed)
    std::abort();

  (void)PathUtils::GetFileName(text);
  (void)PathUtils::GetExtension(text);
  (void)PathUtils::HasExtension(text, ".zip|.rar||.tar.gz");
  (void)PathUtils::GetDirectory(text);
  (void)PathUtils::SplitPath(text);
  (void)PathUtils::GetBasePath(text);
  (void)PathUtils::CanonicalizePath(text);
  (void)PathUtils::CanonicalizeWin32Path(text);
  (void)PathUtils::GetRealPath(text);
  (void)PathUtils::ReplaceExtension(text, ".nfo");
  (void)PathUtils::AddFileToFolder(text, "x/y");
  (void)PathUtils::AddFileToFolder("smb://h/s/", text);
  (void)PathUtils::ChangeBasePath("http://h/", text, "C:\\x\\");

  std::string edited = text;
  PathUtils::RemoveExtension(edited);
  PathUtils::AddSlashAtEnd(edited);
  PathUtils::RemoveSlashAtEnd(edited);

  // Walking up must not trip the sanitizers at any level.
  std::string path = text;
  std::string parent;
  // Ends when there is no parent, when a path is its own parent, or after 64 levels, which also
  // stops a cycle of several paths.
  for (int level = 0; level < 64 && PathUtils::GetParentPath(path, parent) && parent != path;
       ++level)
    path = parent;

  (void)PathUtils::IsRemote(text);
  (void)PathUtils::IsOnLAN(text);
  (void)PathUtils::IsHD(text);
  (void)PathUtils::IsSmb(text);
  (void)PathUtils::IsDVD(text);
  (void)PathUtils::IsRAR(text);
  (void)PathUtils::IsLiveTV(text);
  (void)PathUtils::IsInternetStream(text, true);
  return 0;
}
