#pragma once

// What the title, path and source tests install in place of the settings,
// the language files and the other subsystems CUtil asks.

#include "filesystem/util/Util.h"
#include "filesystem/util/UtilServices.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedPathServices.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace utiltest
{

// Settings answered from tables; the video extensions the cases need.
class UtilTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Bools().clear();
    Strings().clear();
    UtilServices services;
    services.getSettingBool = [](const std::string& key) {
      const auto it = Bools().find(key);
      return it != Bools().end() && it->second;
    };
    services.getSettingString = [](const std::string& key) {
      const auto it = Strings().find(key);
      return it == Strings().end() ? std::string() : it->second;
    };
    CServiceStore<UtilServices>::Install(services);
    m_paths->video = ".avi|.mkv|.mp4|.m2ts";
    m_paths->music = ".mp3|.flac";
  }

  static std::map<std::string, bool>& Bools()
  {
    static std::map<std::string, bool> values;
    return values;
  }
  static std::map<std::string, std::string>& Strings()
  {
    static std::map<std::string, std::string> values;
    return values;
  }

  ScopedPathServices m_paths;

private:
  // Every localized string reads "#<id>".
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("#")};
  testsupport::CScopedServices<UtilServices> m_util;
};

} // namespace utiltest
