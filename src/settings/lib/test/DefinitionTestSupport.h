/*
 * Gives the setting tests an XML snippet holder, a callback that writes down what settings report,
 * and a settings manager that already has its control types. RecordingCallback appends under one
 * mutex to public vectors, and tests read those vectors directly, without the lock.
 * ManagerWithControls registers the type names when it is built, so definitions can be read
 * straight afterwards.
 */
#pragma once

#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingControlCreator.h"
#include "settings/lib/SettingsManager.h"
#include "testsupport/LogCapture.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace definition_test
{

// A parsed snippet; the element lives as long as the object.
class Xml
{
public:
  explicit Xml(const std::string& text)
  {
    m_doc.Parse(text);
    EXPECT_FALSE(m_doc.Error()) << text;
  }
  const TiXmlElement* Root() const { return m_doc.RootElement(); }

private:
  CVRINTinyXML m_doc;
};

using CapturedLog = testsupport::CLogCapture;

// Records what a setting reports; may refuse changes.
class RecordingCallback : public ISettingCallback
{
public:
  bool OnSettingChanging(const CSetting* setting) override
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The value is noted before the answer is given, so a refused proposal appears in changing as
    // well.
    changing.push_back(setting->ToString());
    return accept;
  }
  void OnSettingChanged(const CSetting* setting) override
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    changed.push_back(setting->ToString());
  }
  void OnSettingPropertyChanged(const CSetting* setting, const char* propertyName) override
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    properties.emplace_back(setting->GetId(), propertyName);
  }

  bool accept = true;
  std::vector<std::string> changing; // the value seen at each proposal
  std::vector<std::string> changed;
  std::vector<std::pair<std::string, std::string>> properties;

private:
  std::mutex m_mutex;
};

// A manager that knows the standard control types.
class ManagerWithControls
{
public:
  // The type names share one creator, which is a member of this object, so the object has to
  // outlive the use of its manager.
  ManagerWithControls()
  {
    for (const char* type :
         {"toggle", "spinner", "edit", "button", "list", "slider", "range", "title"})
      manager.RegisterSettingControl(type, &m_controls);
  }

  CSettingsManager manager;

private:
  CSettingControlCreator m_controls;
};

} // namespace definition_test
