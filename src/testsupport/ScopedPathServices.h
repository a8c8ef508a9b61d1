/*
 * Installs a PathServices table whose lambdas answer from one static set of tables. They read the
 * tables when called, so a test can fill or change them through operator-> after construction and
 * the next call sees it. Construction and destruction both empty the tables, so entries do not
 * carry over between tests. Keep one instance alive at a time, since constructing another clears
 * what the first was given.
 */
#pragma once

#include "paths/PathServices.h"
#include "paths/PathUtils.h"
#include "testsupport/ScopedServices.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Stand-ins for the subsystems that fill PathServices, answering from tables
// a test sets. Installs itself for its lifetime and puts back what was there.
class ScopedPathServices
{
public:
  struct Tables
  {
    std::map<std::string, std::string> specialRoots; // "special://home/" -> real folder
    std::map<std::string, std::vector<std::string>> stacks;
    std::map<std::string, std::vector<std::string>> multiPaths;
    std::string pictures, music, video, subtitles;
    std::vector<std::pair<std::string, std::string>> substitutions;
    std::map<std::string, std::string> hosts; // name -> dotted address
    std::vector<std::pair<std::string, std::string>> subnets; // connected (network, mask)
    std::set<char> opticalDrives;
  };

  ScopedPathServices()
  {
    Data() = Tables();
    PathServices services;
    services.translatePath = &Translate;
    services.getFirstStackedFile = [](const std::string& path) {
      const auto it = Data().stacks.find(path);
      // An unknown path and a stack with no parts both give an empty string, as front() needs an
      // element.
      return it == Data().stacks.end() || it->second.empty() ? std::string() : it->second.front();
    };
    services.getStackedFiles = [](const std::string& path, std::vector<std::string>& files) {
      return Find(Data().stacks, path, files);
    };
    services.getFirstMultiPath = [](const std::string& path) {
      const auto it = Data().multiPaths.find(path);
      return it == Data().multiPaths.end() || it->second.empty() ? std::string()
                                                                 : it->second.front();
    };
    services.getMultiPaths = [](const std::string& path, std::vector<std::string>& paths) {
      return Find(Data().multiPaths, path, paths);
    };
    // Without the spelled-out return type the lambda would return a copy, not a reference to the
    // static string.
    services.getPictureExtensions = []() -> const std::string& { return Data().pictures; };
    services.getMusicExtensions = []() -> const std::string& { return Data().music; };
    services.getVideoExtensions = []() -> const std::string& { return Data().video; };
    services.getSubtitleExtensions = []() -> const std::string& { return Data().subtitles; };
    services.getPathSubstitutions = [] { return Data().substitutions; };
    services.lookupHost = [](const std::string& host) {
      const auto it = Data().hosts.find(host);
      return it == Data().hosts.end() ? std::string() : it->second;
    };
    services.hasInterfaceForAddress = [](uint32_t address) {
      for (const auto& [network, mask] : Data().subnets)
      {
        if (PathUtils::IsAddressInSubnet(address, network, mask))
          return true;
      }
      return false;
    };
    services.isOpticalDrive = [](const std::string& drive) {
      // Only the first character counts, and case matters: with 'D' in the set, "D:" matches and
      // "d:" does not.
      return !drive.empty() && Data().opticalDrives.count(drive[0]) > 0;
    };
    m_installed.emplace(std::move(services));
  }

  ~ScopedPathServices()
  {
    // Left to member destruction, the table would still be installed while its data is cleared.
    m_installed.reset();
    Data() = Tables();
  }

  ScopedPathServices(const ScopedPathServices&) = delete;
  ScopedPathServices& operator=(const ScopedPathServices&) = delete;

  Tables& operator*() { return Data(); }
  Tables* operator->() { return &Data(); }

private:
  static Tables& Data()
  {
    static Tables tables;
    return tables;
  }

  static std::string Translate(const std::string& path)
  {
    for (const auto& [root, real] : Data().specialRoots)
    {
      if (path.compare(0, root.size(), root) == 0)
        return real + path.substr(root.size());
    }
    return path;
  }

  static bool Find(const std::map<std::string, std::vector<std::string>>& table,
                   const std::string& path, std::vector<std::string>& out)
  {
    const auto it = table.find(path);
    if (it == table.end())
      return false;
    // Replaces the caller's list, even with an empty one; a missing path leaves it untouched.
    out = it->second;
    return true;
  }

  std::optional<testsupport::CScopedServices<PathServices>> m_installed;
};
