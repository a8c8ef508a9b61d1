#pragma once

#include "core/ServiceStore.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// An extension list its owner keeps, read in place; "" by default. Made
// only from a text that outlives it: a temporary would be gone before the
// list is read.
class CExtensionListRef
{
public:
  CExtensionListRef() = default;
  CExtensionListRef(const std::string& text) : m_text(&text) {}
  CExtensionListRef(std::string&&) = delete;

  operator const std::string&() const { return *m_text; }
  const std::string& Text() const { return *m_text; }

private:
  static const std::string& None()
  {
    static const std::string none;
    return none;
  }

  const std::string* m_text = &None();
};

// What the path helpers ask of subsystems built on top of this one. Filled
// at start-up before other threads use paths; every slot may be called on
// any thread with no lock held. Empty,
// a wrapped path is taken as it stands, lists are empty and the network and
// drive questions answer no.
struct PathServices
{
  // Special-path translator: the real path of a "special://" path; other
  // paths unchanged. Empty: the path as given.
  // Filled by: filesystem/protocols (WireProtocols).
  CServiceSlot<std::string(const std::string& path)> translatePath{
      [](const std::string& path) { return path; }};

  // Stack directory: the first member file of a "stack://" path.
  // Filled by: filesystem/protocols (WireProtocols).
  CServiceSlot<std::string(const std::string& stackPath)> getFirstStackedFile;
  // Stack directory: every member file in stack order; false when the path
  // cannot be split.
  // Filled by: filesystem/protocols (WireProtocols).
  CServiceSlot<bool(const std::string& stackPath, std::vector<std::string>& files)> getStackedFiles;

  // Multi-path directory: the first member path, URL-decoded.
  // Filled by: filesystem/protocols (WireProtocols).
  CServiceSlot<std::string(const std::string& multiPath)> getFirstMultiPath;
  // Multi-path directory: every member path, URL-decoded; false when the
  // path holds none.
  // Filled by: filesystem/protocols (WireProtocols).
  CServiceSlot<bool(const std::string& multiPath, std::vector<std::string>& paths)> getMultiPaths;

  // Advanced settings: '|'-separated, lower-case extension lists, each entry
  // with its dot. The music list includes the audio-decoder add-ons'. Asked
  // for nearly every file name, so each is the owner's own text, read in
  // place: it stays readable for the program's life (a changed list is a new
  // text or the same one assigned while the settings load). Empty: "".
  // Filled by: settings (WireSettings).
  CServiceSlot<CExtensionListRef()> getPictureExtensions;
  // Filled by: settings (WireSettings).
  CServiceSlot<CExtensionListRef()> getMusicExtensions;
  // Filled by: settings (WireSettings).
  CServiceSlot<CExtensionListRef()> getVideoExtensions;
  // Filled by: settings (WireSettings).
  CServiceSlot<CExtensionListRef()> getSubtitleExtensions;
  // Advanced settings: the ordered (from, to) pairs of "pathsubstitution".
  // Filled by: settings (WireSettings).
  CServiceSlot<std::vector<std::pair<std::string, std::string>>()> getPathSubstitutions;

  // Name cache: the dotted IPv4 address of a host name, "" when it does not
  // resolve. May block on the system resolver.
  // Filled by: network (WireNetwork).
  CServiceSlot<std::string(const std::string& hostName)> lookupHost;
  // Network: whether a connected interface exists and one shares the subnet
  // of the address (host byte order). False before the network object exists.
  // Filled by: network (WireNetwork).
  CServiceSlot<bool(uint32_t address)> hasInterfaceForAddress;

  // Removable storage: whether the drive named by "X:" or "X:\\" is an
  // optical drive. Drives are named by device node or mount point there, so
  // a drive letter never is one.
  // Filled by: platform/win32 (WirePlatform).
  CServiceSlot<bool(const std::string& drive)> isOpticalDrive;
};
