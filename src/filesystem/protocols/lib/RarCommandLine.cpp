/*
 * Turns the arguments of a RAR-style command into the fields of a RarCommandLine, then uses those
 * fields to decide which archive members are selected. AddArgument takes one argument per call:
 * switches go to ApplySwitch, the rest fill the command, the archive name, the destination and the
 * file masks by position. FinishArguments must follow the last argument, since it supplies the
 * default mask and settles options that depend on the command letter. MatchesMember then reads the
 * finished fields without changing them. Bad switches are recorded in the current ErrorState, not
 * returned to the caller.
 */
#include "filesystem/protocols/lib/RarCommandLine.h"

#include "filesystem/File.h"
#include "filesystem/protocols/lib/ErrorState.h"
#include "filesystem/protocols/lib/File.h"
#include "filesystem/protocols/lib/RarHeaders.h"
#include "filesystem/protocols/lib/RarNames.h"

#include <cctype>
#include <cstring>
#include <sys/stat.h>

namespace RarPort
{

namespace
{

// Exclusive limit: a member whose narrow or wide name has 1024 or more elements is never matched.
constexpr size_t MAX_NAME_BYTES = 1024;

// Safe when text is shorter than prefix: its terminating zero differs from the prefix character,
// so the loop returns before reading past the end. An empty prefix matches everything.
bool StartsNoCase(const char* text, const char* prefix)
{
  for (; *prefix != 0; ++text, ++prefix)
    if (std::toupper(static_cast<unsigned char>(*text)) !=
        std::toupper(static_cast<unsigned char>(*prefix)))
      return false;
  return true;
}

bool EqualsNoCase(const char* text, const char* other)
{
  return StartsNoCase(text, other) && std::strlen(text) == std::strlen(other);
}

// Gives the caller no result, so each caller must itself leave the option unchanged or choose a
// fallback.
void BadSwitch()
{
  ErrorState::Current().Record(RAR_USER_ERROR);
}

void AddMask(std::vector<std::string>& masks, const char* text)
{
  // List files ("@name") are the RAR tools' command-line form; the program
  // never hands the library one, so a mask is always taken as written.
  if (*text != 0)
    masks.emplace_back(text);
}

// Accepts a letter or a number of kilobytes. Letters double from 64 KB: "a" is 0x10000, "c" is
// 0x40000 and "g" is 0x400000. "512" gives 512 * 1024 = 524288.
uint32_t ParseWindowSize(const char* text)
{
  uint32_t size = 0;
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
  if (c >= 'a' && c <= 'g')
    size = 0x10000u << (c - 'a');
  else
    size = static_cast<uint32_t>(ParseDecimal64(text)) * 1024;
  // Only powers of two from 64 KB to 4 MB pass. Anything else, such as "100" (102400 bytes), is
  // recorded as an error and falls back to 4 MB.
  for (uint32_t valid = 0x10000; valid <= 0x400000; valid <<= 1)
    if (size == valid)
      return size;
  BadSwitch();
  return 0x400000;
}

// Reads a run of letters, each with an optional precision: "m1c-a" sets mtime to 1, ctime to 0 and
// atime to 4. Fields set before an unknown letter keep their new values.
void ApplyTimeSwitch(RarCommandLine& cmd, const char* text)
{
  if (*text == 0)
  {
    // A bare switch leaves xTimeArctime as it was; only an explicit "r" changes it.
    cmd.xTimeMtime = cmd.xTimeCtime = cmd.xTimeAtime = 4;
    return;
  }
  while (*text != 0)
  {
    int* field = nullptr;
    switch (std::toupper(static_cast<unsigned char>(*text)))
    {
      case 'M':
        field = &cmd.xTimeMtime;
        break;
      case 'C':
        field = &cmd.xTimeCtime;
        break;
      case 'A':
        field = &cmd.xTimeAtime;
        break;
      case 'R':
        field = &cmd.xTimeArctime;
        break;
      default:
        BadSwitch();
        return;
    }
    ++text;
    // A letter alone or followed by "+" means full precision. A digit above 4 is not consumed
    // here, so "m5" stores 4 and then fails on the "5" in the next pass.
    int precision = 4;
    if (*text == '-')
      precision = 0, ++text;
    else if (*text >= '0' && *text <= '4')
      precision = *text++ - '0';
    else if (*text == '+')
      ++text;
    *field = precision;
  }
}

} // namespace

// Returns bytes, or -1 for text that doesn't start with a digit or has an unknown suffix. Case
// matters: "5k" is 5120 but "5K" is 5000. Only the character right after the digits is examined.
int64_t ParseVolumeSize(const char* text)
{
  if (text == nullptr || !std::isdigit(static_cast<unsigned char>(*text)))
    return -1;
  int64_t number = ParseDecimal64(text);
  while (std::isdigit(static_cast<unsigned char>(*text)))
    ++text;
  switch (*text)
  {
    case 'b':
    case 'B':
      return number;
    case 'k':
      return number * 1024;
    case 'm':
      return number * 1048576;
    case 'g':
      return number * 1073741824;
    case 'K':
      return number * 1000;
    case 'M':
      return number * 1000000;
    case 'G':
      return number * 1000000000;
    case 'f':
    case 'F':
      // The "f" suffix accepts just these nominal sizes, and each maps to slightly less than its
      // value in kilobytes: "1440f" gives 1457664, not 1474560.
      switch (number)
      {
        case 360:
          return 362496;
        case 720:
          return 730112;
        case 1200:
          return 1213952;
        case 1440:
          return 1457664;
        case 2880:
          return 2915328;
        default:
          return -1;
      }
    // Without a suffix the number counts thousands of bytes, so "5" means 5000.
    case 0:
      return number * 1000;
    default:
      return -1;
  }
}

RarCommandLine::RarCommandLine() = default;

void RarCommandLine::AddArgument(const char* text)
{
  if (text == nullptr)
    return;
  // After a lone "--", arguments starting with a dash are handled as positional ones, which lets
  // masks begin with "-".
  if (!noMoreSwitches && text[0] == '-')
  {
    if (text[1] == '-' && text[2] == 0)
      noMoreSwitches = true;
    else
      ApplySwitch(text + 1);
    return;
  }
  if (command.empty())
  {
    command = text;
    return;
  }
  if (archiveNames.empty())
  {
    AddArchiveName(text);
    return;
  }
  const size_t length = std::strlen(text);
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(command[0])));
  struct stat info = {};
  // Only extraction commands take a destination, and only one. "out/" qualifies by its separator
  // even if it doesn't exist, while "out" must already be a directory; otherwise it becomes a file
  // mask. The length test protects the index text[length - 1].
  if ((letter == 'X' || letter == 'E') && extrPath.empty() && length > 0 &&
      (IsPathSeparator(text[length - 1]) ||
       (XFILE::CFile::Stat(text, &info) == 0 && (info.st_mode & S_IFDIR) != 0)))
  {
    extrPath = text;
    EnsureTrailingSeparator(extrPath);
    return;
  }
  AddMask(fileMasks, text);
}

// Receives the switch without its leading dash. Within a letter, exact names and longer prefixes
// must be tested before the general forms, or the general branch would swallow them.
void RarCommandLine::ApplySwitch(const char* text)
{
  const auto up = [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  };
  switch (up(text[0]))
  {
    case 'A':
      if (EqualsNoCase(text, "ac"))
        clearArc = true;
      else if (EqualsNoCase(text, "ad"))
        appendArcNameToPath = true;
      else if (StartsNoCase(text, "ag"))
        generateMask = text + 2;
      else if (StartsNoCase(text, "ap"))
        archivePath = text + 2;
      else if (!EqualsNoCase(text, "ao") && !EqualsNoCase(text, "as"))
        BadSwitch();
      return;
    case 'C':
      if (EqualsNoCase(text, "cl"))
        convertNames = 2;
      else if (EqualsNoCase(text, "cu"))
        convertNames = 1;
      else if (EqualsNoCase(text, "c-"))
        disableComment = true;
      else
        BadSwitch();
      return;
    case 'D':
      if (!EqualsNoCase(text, "df") && !EqualsNoCase(text, "dh") && !EqualsNoCase(text, "ds"))
        BadSwitch();
      return;
    case 'E':
      if (StartsNoCase(text, "ep"))
      {
        const char* mode = text + 2;
        if (*mode == 0)
          excludePath = EXCL_SKIPWHOLEPATH;
        else if (std::strcmp(mode, "1") == 0)
          excludePath = EXCL_BASEPATH;
        else if (std::strcmp(mode, "2") == 0)
          excludePath = EXCL_SAVEFULLPATH;
        else if (std::strcmp(mode, "3") == 0)
          excludePath = EXCL_ABSPATH;
        else
          BadSwitch();
      }
      else if (EqualsNoCase(text, "ed") || EqualsNoCase(text, "ee") || EqualsNoCase(text, "en"))
      {}
      else if (text[1] == '+')
        includedAttr = text + 2;
      else
        excludedAttr = text + 1;
      return;
    case 'F':
      if (text[1] == 0)
        freshFiles = true;
      else
        BadSwitch();
      return;
    case 'H':
      if (StartsNoCase(text, "hp"))
      {
        // Passwords are cut to 127 bytes, here and for "p", so longer ones agreeing in those bytes
        // are equivalent.
        password = std::string(text + 2).substr(0, 127);
        encryptHeaders = true;
      }
      else
        BadSwitch();
      return;
    case 'I':
      if (StartsNoCase(text, "ilog"))
        logName = text[4] != 0 ? text + 4 : "rar.log";
      else if (EqualsNoCase(text, "ierr"))
        msgStream = 1;
      else if (EqualsNoCase(text, "inul"))
        msgStream = 3;
      else if (EqualsNoCase(text, "idq"))
        msgStream = 2;
      else if (StartsNoCase(text, "ieml"))
        emailTo = text[4] != 0 ? text + 4 : "@";
      else if (!StartsNoCase(text, "id") && !EqualsNoCase(text, "isnd") &&
               !EqualsNoCase(text, "ioff"))
        BadSwitch();
      return;
    case 'K':
      if (EqualsNoCase(text, "kb"))
        keepBroken = true;
      else if (text[1] != 0)
        BadSwitch();
      return;
    case 'M':
      if (StartsNoCase(text, "md"))
        winSize = ParseWindowSize(text + 2);
      else if (StartsNoCase(text, "mc"))
      {}
      else if (StartsNoCase(text, "ms"))
      {
        const std::string list = text[2] != 0 ? text + 2
                                              : "ace;arj;bz2;cab;gz;jpeg;jpg;lha;lzh;"
                                                "mp3;rar;zip;taz;tgz;z";
        size_t start = 0;
        // Using <= lets the last entry, which has no semicolon after it, go through the same path;
        // start then becomes size + 1 and ends the loop. Empty entries are dropped.
        while (start <= list.size())
        {
          size_t end = list.find(';', start);
          if (end == std::string::npos)
            end = list.size();
          std::string entry = list.substr(start, end - start);
          if (!entry.empty() && entry[0] == '.')
            entry.erase(0, 1);
          // Plain extensions become masks: both "txt" and ".txt" give "*.txt", while "a?c" or
          // "tar.gz" is kept as written.
          if (!entry.empty())
            storeMasks.push_back(entry.find_first_of("*?.") == std::string::npos ? "*." + entry
                                                                                 : entry);
          start = end + 1;
        }
      }
      else if (text[1] >= '0' && text[1] <= '5' && text[2] == 0)
        method = text[1] - '0';
      else
        BadSwitch();
      return;
    case 'N':
      AddMask(includeMasks, text + 1);
      return;
    case 'O':
      if (EqualsNoCase(text, "o+"))
        overwrite = 1;
      else if (EqualsNoCase(text, "o-"))
        overwrite = 2;
      else if (EqualsNoCase(text, "ow"))
        processOwners = true;
      else if (EqualsNoCase(text, "os") || EqualsNoCase(text, "oc"))
        streams = true;
      else
        BadSwitch();
      return;
    case 'P':
      password = std::string(text + 1).substr(0, 127);
      return;
    case 'R':
      if (text[1] == 0)
        recurse = 1;
      else if (EqualsNoCase(text, "r-"))
        recurse = 0;
      else if (EqualsNoCase(text, "r0"))
        recurse = 2;
      else if (StartsNoCase(text, "ri"))
      {
        priority = static_cast<int>(ParseDecimal64(text + 2));
        // Takes effect during parsing, not when the command runs.
        SetProcessPriority(priority);
      }
      else
        BadSwitch();
      return;
    case 'S':
      if (StartsNoCase(text, "sfx"))
        sfxModule = text[3] != 0 ? text + 3 : "default.sfx";
      return;
    case 'T':
      if (text[1] == 0)
        test = true;
      else if (EqualsNoCase(text, "t-"))
        test = false;
      else if (StartsNoCase(text, "ta"))
        fileTimeAfter.SetFromText(text + 2);
      else if (StartsNoCase(text, "tb"))
        fileTimeBefore.SetFromText(text + 2);
      else if (StartsNoCase(text, "tn"))
        fileTimeAfter.SetAgeText(text + 2);
      else if (StartsNoCase(text, "to"))
        fileTimeBefore.SetAgeText(text + 2);
      else if (StartsNoCase(text, "ts"))
        ApplyTimeSwitch(*this, text + 2);
      else if (!EqualsNoCase(text, "tk") && !EqualsNoCase(text, "tl"))
        BadSwitch();
      return;
    case 'U':
      if (text[1] == 0)
        updateFiles = true;
      else
        BadSwitch();
      return;
    case 'V':
      if (EqualsNoCase(text, "v-"))
      {
        volSize = 0;
        nextVolSizes.clear();
      }
      else if (EqualsNoCase(text, "vd"))
      {}
      else if (StartsNoCase(text, "ver"))
        versionControl = text[3] == 0 ? 1 : static_cast<int>(ParseDecimal64(text + 3)) + 1;
      else if (EqualsNoCase(text, "vn"))
        oldNumbering = true;
      else if (EqualsNoCase(text, "vp"))
        volumePause = true;
      else if (!std::isdigit(static_cast<unsigned char>(text[1])))
        volSize = VOLSIZE_AUTO;
      else
      {
        // The first size fills volSize and later ones queue up: "v100k" then "v50k" gives 102400
        // and a queue holding 51200. An automatic size is replaced, not queued.
        const int64_t size = ParseVolumeSize(text + 1);
        if (size < 0)
          BadSwitch();
        else if (volSize == 0 || volSize == VOLSIZE_AUTO)
          volSize = size;
        else
          nextVolSizes.push_back(size);
      }
      return;
    case 'W':
      tempPath = text + 1;
      return;
    case 'X':
      AddMask(excludeMasks, text + 1);
      return;
    case 'Y':
      assumeYes = true;
      return;
    case 'Z':
      commentFile = text[1] != 0 ? text + 1 : "stdin";
      return;
    default:
      BadSwitch();
      return;
  }
}

void RarCommandLine::FinishArguments()
{
  // MatchesMember selects nothing when the mask list is empty, so a command without masks needs
  // this "*". Called too early, it would stay beside the user's masks and widen the selection.
  if (fileMasks.empty())
    fileMasks.emplace_back("*");
  const char letter = command.empty()
                          ? 0
                          : static_cast<char>(std::toupper(static_cast<unsigned char>(command[0])));
  // An extract command overrides an earlier "t" switch.
  if (letter == 'X' || letter == 'E')
    test = false;
  if ((letter == 'L' || letter == 'V') && command.size() > 1 &&
      std::toupper(static_cast<unsigned char>(command[1])) == 'B')
    bareOutput = true;
}

// Returns the one-based position of the first matching file mask, or 0 when the member isn't
// selected. Exclusions come first and so beat both inclusions and file masks. exact may be null;
// otherwise it is set on every path.
int RarCommandLine::MatchesMember(const FileHeader& header, bool* exact) const
{
  if (exact != nullptr)
    *exact = false;
  if (header.fileName.size() >= MAX_NAME_BYTES || header.fileNameW.size() >= MAX_NAME_BYTES)
    return 0;
  const std::string name = CleanArchivedPath(header.fileName);
  for (const std::string& mask : excludeMasks)
    if (MatchName(CleanArchivedPath(mask), name, MATCH_WILDSUBPATH))
      return 0;
  if (!includeMasks.empty())
  {
    bool included = false;
    for (const std::string& mask : includeMasks)
      included = included || MatchName(CleanArchivedPath(mask), name, MATCH_NAMES);
    if (!included)
      return 0;
  }
  // Both time bounds are strict: a member whose time equals a bound is rejected.
  if (fileTimeBefore.IsSet() && !(header.mtime < fileTimeBefore))
    return 0;
  if (fileTimeAfter.IsSet() && !(header.mtime > fileTimeAfter))
    return 0;

  const bool unicode = (header.flags & LHD_UNICODE) != 0 && !header.fileNameW.empty();
  const std::wstring wideName = unicode ? CleanArchivedPath(header.fileNameW) : std::wstring();
  for (size_t i = 0; i < fileMasks.size(); ++i)
  {
    const std::string mask = CleanArchivedPath(fileMasks[i]);
    if (unicode)
    {
      const std::wstring wideMask = Utf8ToWide(mask);
      if (!wideMask.empty() && MatchName(wideMask, wideName, MATCH_WILDSUBPATH))
      {
        if (exact != nullptr)
          *exact = CompareNoCase(wideMask, wideName) == 0;
        return static_cast<int>(i) + 1;
      }
      // For a Unicode member, a mask that converted is judged by the wide comparison alone. The
      // narrow comparison below serves only when a non-empty mask converts to nothing.
      if (!wideMask.empty() || mask.empty())
        continue;
    }
    if (MatchName(mask, name, MATCH_WILDSUBPATH))
    {
      // Tells a literal name from a wildcard hit: "a.txt" matching that member is exact, "*.txt"
      // is not.
      if (exact != nullptr)
        *exact = CompareNoCase(mask, name) == 0;
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

} // namespace RarPort
