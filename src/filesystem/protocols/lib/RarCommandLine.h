#pragma once

#include "filesystem/protocols/lib/RarTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RarPort
{

struct FileHeader;

// Path exclusion modes (-ep...).
enum PathExclusion
{
  EXCL_NONE = 0, // full paths
  EXCL_BASEPATH = 1, // -ep1
  EXCL_SKIPWHOLEPATH = 2, // -ep
  EXCL_SAVEFULLPATH = 3, // -ep2
  EXCL_ABSPATH = 5, // -ep3
};

// One job of the library: a command letter, the archive, the masks, the
// extraction path and the switches in the style of the RAR tools. The
// program fills the record directly and passes only "-va".
struct RarCommandLine
{
  RarCommandLine();

  // A text starting with '-' (while switches are allowed) is a switch; "--"
  // ends them. Others fill the command, the archive, the extraction path and
  // the masks in turn.
  void AddArgument(const char* text);
  // One switch without its '-'; an unknown one or a bad value records a user
  // error (7).
  void ApplySwitch(const char* text);
  void FinishArguments();
  // 0 when the member is not to be processed, else the 1-based number of the
  // first file mask that matches; exact: the mask equals the name.
  int MatchesMember(const FileHeader& header, bool* exact) const;
  void AddArchiveName(const std::string& name) { archiveNames.push_back(name); }

  std::string command;
  std::vector<std::string> archiveNames;
  std::vector<std::string> fileMasks;
  std::vector<std::string> excludeMasks;
  std::vector<std::string> includeMasks;
  std::vector<std::string> storeMasks;
  std::string extrPath;
  std::wstring extrPathW;
  std::string archivePath;
  std::string password;
  int overwrite = 0;
  int excludePath = EXCL_NONE;
  int recurse = 0;
  bool test = false;
  bool freshFiles = false;
  bool updateFiles = false;
  bool appendArcNameToPath = false;
  bool clearArc = false;
  int convertNames = 0; // 1 upper, 2 lower
  int versionControl = 0;
  int xTimeMtime = 4;
  int xTimeCtime = 0;
  int xTimeAtime = 0;
  int xTimeArctime = 0;
  RarTimeValue fileTimeBefore;
  RarTimeValue fileTimeAfter;
  int64_t volSize = 0;
  std::vector<int64_t> nextVolSizes;
  bool volumePause = false;
  bool processOwners = false;
  uint32_t winSize = 0x400000;
  int method = 3;
  int msgStream = 0;
  bool noMoreSwitches = false;
  bool bareOutput = false;
  bool encryptHeaders = false;
  bool keepBroken = false;
  bool assumeYes = false;
  bool disableComment = false;
  bool oldNumbering = false;
  bool streams = false;
  int priority = 0;
  std::string excludedAttr;
  std::string includedAttr;
  std::string commentFile = "stdin";
  std::string tempPath;
  std::string logName = "rar.log";
  std::string emailTo = "@";
  std::string generateMask;
  std::string sfxModule = "default.sfx";

  // The automatic volume size ("-va"): only the top bit set.
  static constexpr int64_t VOLSIZE_AUTO = INT64_MIN;
};

// "-v" sizes: a number with b, k, m, g (binary), K, M, G (decimal) or f
// (floppy formats); no suffix means thousands of bytes. -1 for a bad value.
int64_t ParseVolumeSize(const char* text);

} // namespace RarPort
