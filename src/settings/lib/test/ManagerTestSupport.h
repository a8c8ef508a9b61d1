/*
 * Supplies the fixtures for tests that follow a settings manager from its definitions to loaded
 * values. Manager.Define reads the definitions and closes that phase with SetInitialized;
 * LoadValues then reads values and calls SetLoaded, so tests call them in that order. Recorder
 * turns callbacks into text events in one list, which shows the order across different kinds of
 * event. ScopedLog points the global log at a temporary folder for its lifetime, so two of them
 * must not overlap.
 */
#pragma once

#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingControlCreator.h"
#include "settings/lib/SettingsManager.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>

namespace manager_test
{

// The log of one test, written to a folder of its own, with debug lines.
class ScopedLog
{
public:
  ScopedLog()
  {
    // mkdtemp replaces the XXXXXX in place, so pattern has to be a writable string and holds the
    // real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "managerlog-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
      m_dir = pattern;
    CLog::Close();
    CLog::Init(m_dir.string() + "/");
    // The level is read before debug is switched on, so the destructor can put back what was set
    // here.
    m_level = CLog::GetLogLevel();
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  }
  ~ScopedLog()
  {
    CLog::SetLogLevel(m_level);
    // The log is closed before its folder is deleted, and the error_code overload keeps a failed
    // removal from throwing out of the destructor.
    CLog::Close();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  ScopedLog(const ScopedLog&) = delete;
  ScopedLog& operator=(const ScopedLog&) = delete;

  std::string Text() const
  {
    std::ifstream in(m_dir / "pemtar.log", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  bool Has(const std::string& line) const { return Text().find(line) != std::string::npos; }

private:
  std::filesystem::path m_dir;
  int m_level = 0;
};

// One parsed definition or values snippet.
class Xml
{
public:
  explicit Xml(const std::string& text)
  {
    m_doc.Parse(text);
    EXPECT_FALSE(m_doc.Error()) << text;
  }
  const TiXmlElement* Root() const { return m_doc.RootElement(); }
  TiXmlElement* Root() { return m_doc.RootElement(); }

private:
  CVRINTinyXML m_doc;
};

// Records everything the manager tells it, in order, as "event id value".
class Recorder : public ISettingCallback
{
public:
  bool OnSettingChanging(const CSetting* setting) override
  {
    Add("changing " + setting->GetId() + " " + setting->ToString());
    // An empty refuse accepts every proposal, so the empty text itself cannot be refused. With
    // refuse set to "5", a proposal of 5 is turned down, but its event is already recorded.
    return refuse.empty() || setting->ToString() != refuse;
  }
  void OnSettingChanged(const CSetting* setting) override
  {
    Add("changed " + setting->GetId() + " " + setting->ToString());
  }
  void OnSettingAction(const CSetting* setting) override { Add("action " + setting->GetId()); }
  bool OnSettingUpdate(CSetting*& setting, const char* oldSettingId,
                       const TiXmlNode* /*oldSettingNode*/) override
  {
    Add("update " + setting->GetId() + " " + (oldSettingId != nullptr ? oldSettingId : "-"));
    return updateAnswer;
  }
  void OnSettingPropertyChanged(const CSetting* setting, const char* propertyName) override
  {
    Add("property " + setting->GetId() + " " + propertyName);
  }

  // Returns a copy taken under the lock, so a caller can compare it while further events arrive.
  std::vector<std::string> Events()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
  }
  void ClearEvents()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
  }

  // A proposal of this value text is refused.
  std::string refuse;
  bool updateAnswer = false;

private:
  void Add(const std::string& event)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(event);
  }

  std::mutex m_mutex;
  std::vector<std::string> m_events;
};

// A manager that knows the standard control types.
class Manager
{
public:
  Manager()
  {
    for (const char* type :
         {"toggle", "spinner", "edit", "button", "list", "slider", "range", "title"})
      manager.RegisterSettingControl(type, &m_controls);
  }

  // Initialize with every document, then SetInitialized.
  bool Define(const std::vector<std::string>& documents)
  {
    for (const std::string& document : documents)
    {
      Xml xml(document);
      // The first refused document ends the run: the ones before it stay read and SetInitialized
      // is not called.
      if (!manager.Initialize(xml.Root()))
        return false;
    }
    manager.SetInitialized();
    return true;
  }

  // Loads values (possibly none) and marks them loaded.
  void LoadValues(const std::string& values = "<settings/>")
  {
    Xml xml(values);
    bool updated = false;
    EXPECT_TRUE(manager.Load(xml.Root(), updated));
    manager.SetLoaded();
  }

  CSettingsManager manager;

private:
  CSettingControlCreator m_controls;
};

} // namespace manager_test
