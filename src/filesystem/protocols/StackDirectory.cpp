/*
 * Joins the parts of a film into one stack path, splits such a path into its members again, and
 * derives the title they share. StackFiles groups the files of a listing by the stacking
 * expressions and rewrites the first item of each group, while GetStackedTitlePath applies the
 * same expressions to the first two members of a finished path. Both take the expressions from a
 * compiled copy kept per thread, which is rebuilt when the configured list changes. Commas are
 * doubled while a path is built and restored only after it has been split at its separators.
 */
#include "filesystem/protocols/StackDirectory.h"

#include "core/CriticalSection.h"
#include "core/Log.h"
#include "core/RegExp.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/StackDirectoryServices.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace XFILE
{

const std::vector<std::string>& DefaultVideoStackRegExps()
{
  // Under the first expression "Film cd1.avi" gives the title "Film", the volume " cd1", an empty
  // ignored part and ".avi". The last expression accepts a bare letter and would cut the same name
  // at " c", so it has to stay behind the stricter ones.
  static const std::vector<std::string> expressions = {
      R"re((.*?)([ _.-]*(?:cd|dvd|p(?:(?:ar)?t)|dis[ck])[ _.-]*[0-9]+)(.*?)(\.[^.]+)$)re",
      R"re((.*?)([ _.-]*(?:cd|dvd|p(?:(?:ar)?t)|dis[ck])[ _.-]*[a-d])(.*?)(\.[^.]+)$)re",
      R"re((.*?)([ ._-]*[a-d])(.*?)(\.[^.]+)$)re",
  };
  return expressions;
}

namespace
{

constexpr const char* StackPrefix = "stack://";
constexpr size_t StackPrefixLength = 8;
constexpr const char* Separator = " , ";

// A name holding " , " becomes one holding " ,, ", in which the separator no longer matches.
std::string Escape(std::string text)
{
  TextUtils::Replace(text, ",", ",,");
  return text;
}

// Meant for one member at a time, after the split: undone earlier, a doubled comma between two
// spaces would read as a separator.
std::string Unescape(std::string text)
{
  TextUtils::Replace(text, ",,", ",");
  return text;
}

// How many capturing groups a pattern that compiles has. Behind a never
// taken repeat the pattern's own groups stay unset; the group after it then
// reports its number, which is one more than theirs. The newline ends a
// trailing comment of an extended-syntax pattern.
int CountGroups(const std::string& pattern)
{
  CRegExp probe;
  if (!probe.RegComp("(?:" + pattern + "\n){0}()"))
    return -1;
  if (probe.RegFind("") != 0)
    return -1;
  // With a pattern of four groups the appended empty group is number 5 and starts at 0, so the
  // downward search stops at 5 and returns 4.
  for (int group = CRegExp::MaxGroups; group > 0; --group)
  {
    if (probe.GetGroupStart(group) == 0)
      return group - 1;
  }
  return -1;
}

// The stacking expressions compiled once for as long as a thread keeps asking
// with the same ones: a scan stacks every folder with the same few.
struct CompiledStackRegExps
{
  // The list as last read, good and bad entries together. After a completed rebuild the sizes of
  // the other two lists add up to its size.
  std::vector<std::string> rules;
  std::vector<CRegExp> expressions;
  std::vector<std::string> invalid;
};

// The list belongs to the calling thread, and its expressions keep the state of their last match,
// so it must not be passed to another thread. A later call may rebuild it.
std::vector<CRegExp>& CompiledStackExpressions()
{
  thread_local CompiledStackRegExps compiled;
  std::vector<std::string> rules = ::GetServices<StackDirectoryServices>()->getVideoStackRegExps();
  // The size test catches a rebuild that an exception cut short: the two result lists were already
  // cleared, while the old rules were still stored and could compare as current.
  if (compiled.rules != rules ||
      compiled.expressions.size() + compiled.invalid.size() != rules.size())
  {
    compiled.expressions.clear();
    compiled.invalid.clear();
    // Compiled in place: a copy would drop the study.
    compiled.expressions.reserve(rules.size());
    for (const std::string& expression : rules)
    {
      CRegExp& re = compiled.expressions.emplace_back(true);
      // Each is matched against every file name of every listing stacked:
      // compiled to machine code where the library can.
      if (!re.RegComp(expression, CRegExp::StudyMode::StudyJit) || CountGroups(expression) != 4)
      {
        compiled.expressions.pop_back();
        compiled.invalid.push_back(expression);
      }
    }
    compiled.rules = std::move(rules);
  }
  // Reported on every call, also when nothing had to be compiled again.
  for (const std::string& expression : compiled.invalid)
    CLog::Log(LOGERROR, "Invalid video stack RE (%s). Must have exactly 4 captures.",
              expression.c_str());
  return compiled.expressions;
}

struct StackParts
{
  std::string title;
  std::string volume;
  std::string ignore;
  std::string extension;
  int ignoreStart = -1;
};

bool FindParts(CRegExp& re, const std::string& name, int offset, StackParts& parts)
{
  if (re.RegFind(name, static_cast<unsigned>(offset)) == -1)
    return false;
  parts.title = re.GetMatch(1);
  parts.volume = re.GetMatch(2);
  parts.ignore = re.GetMatch(3);
  parts.extension = re.GetMatch(4);
  parts.ignoreStart = re.GetGroupStart(3);
  // Group 1 begins at the search offset, so after a restart it lacks the front of the name. The
  // title is therefore cut again from the start of the name up to the volume.
  if (offset != 0)
  {
    const int volumeStart = re.GetGroupStart(2);
    parts.title = volumeStart >= 0 ? name.substr(0, static_cast<size_t>(volumeStart)) : name;
  }
  return true;
}

// The common title of two member names, empty when no expression recognises
// them as parts of one stack.
std::string StackedTitle(const std::string& file1, const std::string& file2)
{
  std::vector<CRegExp>& expressions = CompiledStackExpressions();
  size_t index = 0;
  int offset = 0;
  while (index < expressions.size())
  {
    CRegExp& re = expressions[index];
    StackParts first;
    StackParts second;
    if (!FindParts(re, file1, offset, first) || !FindParts(re, file2, offset, second) ||
        !TextUtils::EqualsNoCase(first.title, second.title))
    {
      // The offset belongs to the search of one expression, so the next one starts at the front of
      // both names again.
      offset = 0;
      ++index;
      continue;
    }

    if (TextUtils::EqualsNoCase(first.volume, second.volume))
    {
      // The same marker in both names: an early, false match. Search on
      // behind it; an expression whose marker can be empty would not move on.
      if (first.ignoreStart <= offset)
      {
        offset = 0;
        ++index;
        continue;
      }
      // One offset serves both names because their titles and volumes are equal but for case. "CD1
      // Film cd1.avi" and "CD1 Film cd2.avi" first agree on the volume "CD1", so the search
      // resumes at 3; it then finds " cd1" and " cd2" and yields "CD1 Film.avi".
      offset = first.ignoreStart;
      continue;
    }

    if (TextUtils::EqualsNoCase(first.ignore, second.ignore) &&
        TextUtils::EqualsNoCase(first.extension, second.extension))
      return first.title + first.ignore + first.extension;
    // Same title and different volumes, but another tail or extension: this settles the answer,
    // and later expressions are not tried.
    return std::string();
  }
  return std::string();
}

// The first member's folder stays as it is, so that the stack's folder can be
// read off the path without taking it apart.
std::string BuildStackPath(const std::vector<std::string>& paths)
{
  if (paths.empty())
    return std::string();
  std::string folder;
  std::string file;
  PathUtils::Split(paths.front(), folder, file);
  std::string stackedPath = StackPrefix + folder + Escape(file);
  for (size_t i = 1; i < paths.size(); ++i)
    stackedPath += Separator + Escape(paths[i]);
  return stackedPath;
}

// Turns each byte into one wide character without decoding UTF-8, which is enough for ordering
// volumes but not for text to show.
std::wstring Widened(const std::string& text)
{
  return std::wstring(text.begin(), text.end());
}

std::string Lowered(std::string text)
{
  TextUtils::ToLower(text);
  return text;
}

} // namespace

CStackDirectory::~CStackDirectory() = default;

bool CStackDirectory::GetDirectory(const CURL& url, CFileItemList& items)
{
  // Cleared before the path is looked at, so a path without members returns false with an empty
  // list.
  items.Clear();
  std::vector<std::string> files;
  if (!GetPaths(url.Get(), files))
    return false;

  for (const std::string& file : files)
  {
    auto item = std::make_shared<CFileItem>(file);
    item->SetPath(file);
    item->m_bIsFolder = false;
    items.Add(std::move(item));
  }
  return true;
}

std::string CStackDirectory::GetStackedTitlePath(const std::string& strPath)
{
  CStackDirectory stack;
  CFileItemList files;
  if (!stack.GetDirectory(CURL(strPath), files) || files.Size() < 2)
    return std::string();

  const std::string folder = PathUtils::GetParentPath(strPath);
  std::string file1 = PathUtils::GetFileName(files[0]->GetPath());
  std::string file2 = PathUtils::GetFileName(files[1]->GetPath());
  // In a folder with encoded names the expressions must see plain text. Undecoded,
  // "Film%20cd1.avi" would give the title "Film%20" and keep the space that belongs to the volume.
  // The result is encoded again to fit its folder.
  const bool encoded = PathUtils::HasEncodedFilename(CURL(folder));
  if (encoded)
  {
    file1 = CURL::Decode(file1);
    file2 = CURL::Decode(file2);
  }

  std::string title = StackedTitle(file1, file2);
  if (encoded && !title.empty())
    title = CURL::Encode(title);
  if (folder.empty() || title.empty())
    return std::string();
  return folder + title;
}

std::string CStackDirectory::GetFirstStackedFile(const std::string& strPath)
{
  const size_t end = strPath.find(Separator);
  const std::string first = end == std::string::npos ? strPath : strPath.substr(0, end);

  std::string folder;
  std::string file;
  PathUtils::Split(first, folder, file);
  folder = folder.size() > StackPrefixLength ? folder.substr(StackPrefixLength) : std::string();
  return PathUtils::AddFileToFolder(folder, Unescape(file));
}

bool CStackDirectory::GetPaths(const std::string& strPath, std::vector<std::string>& vecPaths)
{
  vecPaths.clear();
  // The prefix is skipped by length and not compared, so the caller must pass a stack path. One
  // that ends right after the prefix has no members.
  if (strPath.size() <= StackPrefixLength)
    return false;
  const std::vector<std::string> members = TextUtils::Split(strPath.substr(StackPrefixLength),
                                                            Separator);
  for (const std::string& member : members)
    vecPaths.push_back(Unescape(member));
  return !members.empty();
}

std::string CStackDirectory::ConstructStackPath(const CFileItemList& items,
                                                const std::vector<int>& stack)
{
  std::vector<std::string> paths;
  paths.reserve(stack.size());
  for (const int index : stack)
  {
    // One index without an item gives up the whole path instead of building a stack that lacks a
    // part.
    const CFileItemPtr item = items[index];
    if (!item)
      return std::string();
    paths.push_back(item->GetPath());
  }
  return BuildStackPath(paths);
}

bool CStackDirectory::ConstructStackPath(const std::vector<std::string>& paths,
                                         std::string& stackedPath)
{
  // Unlike the overload taking indexes, which also accepts a single item, this one insists on a
  // real stack.
  if (paths.size() < 2)
    return false;
  stackedPath = BuildStackPath(paths);
  return true;
}

void CStackDirectory::StackFiles(CFileItemList& items)
{
  // Held to the end, because everything below remembers items by index and those indexes must stay
  // valid until the last removal.
  CScopedLock lock(items.GetLock());
  std::vector<CRegExp>& expressions = CompiledStackExpressions();
  std::vector<bool> taken(static_cast<size_t>(items.Size()), false);
  struct Part
  {
    int index;
    std::string volume;
  };
  struct Stack
  {
    std::vector<Part> parts;
    std::string title;
  };
  std::vector<Stack> stacks;

  // The files that may stack, split once for all the expressions.
  struct Candidate
  {
    int index;
    std::string folder;
    std::string name;
    bool encoded;
  };
  std::vector<Candidate> candidates;
  for (int i = 0; i < items.Size(); ++i)
  {
    const CFileItemPtr item = items[i];
    if (item->m_bIsFolder || PathUtils::IsStack(item->GetPath()))
      continue;
    Candidate& candidate = candidates.emplace_back();
    // Folders and stacks are left out, so a candidate's place in this list differs from its index
    // in the listing; both "taken" and the parts use the latter.
    candidate.index = i;
    PathUtils::Split(item->GetPath(), candidate.folder, candidate.name);
    candidate.encoded = PathUtils::HasEncodedFilename(CURL(candidate.folder));
    if (candidate.encoded)
      candidate.name = CURL::Decode(candidate.name);
  }
  // A stack has two parts at least.
  if (candidates.size() < 2)
    return;

  // Earlier expressions win: files they have stacked are skipped here, while files left in a
  // rejected group remain open to the later ones.
  for (CRegExp& re : expressions)
  {
    // Folder, title, ignored tail and extension, compared without case.
    std::map<std::tuple<std::string, std::string, std::string, std::string>, Stack> groups;
    for (const Candidate& candidate : candidates)
    {
      const int i = candidate.index;
      if (taken[static_cast<size_t>(i)])
        continue;
      const std::string& folder = candidate.folder;
      const std::string& name = candidate.name;
      const bool encoded = candidate.encoded;
      StackParts parts;
      // A name that is all volume ("a.avi", "b.avi") names no film.
      if (!FindParts(re, name, 0, parts) || parts.volume.empty() || parts.title.empty())
        continue;
      const auto key = std::make_tuple(Lowered(folder), Lowered(parts.title), Lowered(parts.ignore),
                                       Lowered(parts.extension));
      Stack& group = groups[key];
      // The first file in listing order decides the spelling of the title; the others may differ
      // from it in case.
      if (group.parts.empty())
      {
        group.title = parts.title + parts.ignore + parts.extension;
        if (encoded)
          group.title = CURL::Encode(group.title);
      }
      group.parts.push_back({i, Lowered(parts.volume)});
    }
    for (auto& [key, group] : groups)
    {
      if (group.parts.size() < 2)
        continue;
      // Volumes were lowered before, so "Film cd1.avi" and "Film CD1.avi" count as one volume for
      // two parts, and the group is passed over.
      std::set<std::string> volumes;
      for (const Part& part : group.parts)
        volumes.insert(part.volume);
      // Two files claiming one volume: which belongs is not known.
      if (volumes.size() != group.parts.size())
        continue;
      // Natural order puts " cd2" before " cd10", where a plain comparison would play part 10
      // first.
      std::sort(group.parts.begin(), group.parts.end(), [](const Part& a, const Part& b) {
        return TextUtils::NaturalCompare(Widened(a.volume).c_str(), Widened(b.volume).c_str()) < 0;
      });
      // Has to run before the group is moved away below, since it reads the parts.
      for (const Part& part : group.parts)
        taken[static_cast<size_t>(part.index)] = true;
      stacks.push_back(std::move(group));
    }
  }

  // The listing changes only now, after all expressions have run, so the recorded indexes still
  // fit. No item is in two stacks, thanks to "taken".
  std::vector<int> dropped;
  for (const Stack& stack : stacks)
  {
    std::vector<int> order;
    int64_t size = 0;
    for (const Part& part : stack.parts)
    {
      order.push_back(part.index);
      size += items[part.index]->m_dwSize;
    }
    // Built before the first item is changed, because it reads that item's own path as the first
    // member.
    const std::string path = ConstructStackPath(items, order);
    const CFileItemPtr first = items[order.front()];
    first->SetPath(path);
    first->SetLabel(stack.title);
    first->m_dwSize = size;
    dropped.insert(dropped.end(), order.begin() + 1, order.end());
  }
  // Sorting the reversed range gives descending order. Removing 3 before 1 leaves index 1 valid;
  // the other way round, 3 would name a different item.
  std::sort(dropped.rbegin(), dropped.rend());
  for (const int index : dropped)
    items.Remove(index);
}

} // namespace XFILE
