/*
 * Checks two add-on kinds made from descriptors written to disk: sources and scripts, with the
 * content they provide, and web interfaces, with their kind and entry page. Each table case is
 * made through the fixture's factory path, then compared again as a clone. Both tests also build
 * an add-on from a bare record.
 */
#include "addons/kinds/PluginSource.h"
#include "addons/kinds/Webinterface.h"

#include "addons/AddonRecords.h"
#include "addons/kinds/test/KindsFixture.h"
#include "paths/PathUtils.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace ADDON;

namespace
{

using PluginSourceTest = kindstest::CKindsTest;

// Content names are separated by blanks, two in a row included, and letter case counts: "Video" is
// not recognised. A plugin source without a recognised name provides nothing and keeps
// ADDON_PLUGIN as its full type, whereas a script falls back to executable. With several contents
// one decides the full type: "video audio" gives ADDON_VIDEO and "image  executable" gives
// ADDON_IMAGE.
TEST_F(PluginSourceTest, WhatASourceProvidesDecidesWhereItIsListed)
{
  using C = CPluginSource;
  struct Case
  {
    const char* point;
    const char* provides;
    std::set<C::Content> content;
    TYPE fullType;
  } cases[] = {
      {"vrin.python.pluginsource",
       "<provides>video audio</provides>",
       {C::VIDEO, C::AUDIO},
       ADDON_VIDEO},
      {"vrin.python.pluginsource",
       "<provides>image  executable</provides>",
       {C::IMAGE, C::EXECUTABLE},
       ADDON_IMAGE},
      {"vrin.python.pluginsource", "<provides>audio</provides>", {C::AUDIO}, ADDON_AUDIO},
      {"vrin.python.pluginsource", "", {}, ADDON_PLUGIN},
      {"vrin.python.pluginsource", "<provides>Video</provides>", {}, ADDON_PLUGIN},
      {"vrin.python.script", "", {C::EXECUTABLE}, ADDON_EXECUTABLE},
      {"vrin.python.script", "<provides>Video</provides>", {C::EXECUTABLE}, ADDON_EXECUTABLE},
      {"vrin.python.script", "<provides>video</provides>", {C::VIDEO}, ADDON_VIDEO},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.point) + " " + c.provides);
    // The counter gives each case its own ID and thereby its own folder, so no descriptor replaces
    // an earlier one.
    const auto source = MakeAs<CPluginSource>("plugin.source." + std::to_string(n++),
                                              std::string("<extension point=\"") + c.point + "\">" +
                                                  c.provides + "</extension>");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(c.content, source->ProvidedContent());
    EXPECT_EQ(c.fullType, source->FullType());
    // Compares both ways: a type has to be reported when its content is expected and denied when
    // it is not.
    for (const auto& [content, type] : {std::pair{C::VIDEO, ADDON_VIDEO},
                                        {C::AUDIO, ADDON_AUDIO},
                                        {C::IMAGE, ADDON_IMAGE},
                                        {C::EXECUTABLE, ADDON_EXECUTABLE}})
      EXPECT_EQ(c.content.count(content) > 0, source->IsType(type)) << type;
    EXPECT_FALSE(source->IsType(source->Type())) << "its own type is no content";
    EXPECT_FALSE(source->Provides(C::UNKNOWN));

    // A copy, and one made from the record, provide the same.
    EXPECT_EQ(c.content, std::dynamic_pointer_cast<C>(source->Clone())->ProvidedContent());
    // The provided content has to survive the trip through the add-on's properties, since no
    // descriptor is at hand on this route.
    const auto fromRecord = std::dynamic_pointer_cast<C>(
        CAddonMgr::GetInstance().AddonFromProps(source->CopyProps()));
    ASSERT_NE(fromRecord, nullptr);
    EXPECT_EQ(c.content, fromRecord->ProvidedContent());

    // The add-on browser's record lists it under the same contents.
    std::set<int> contents;
    // The browser's record keeps contents as plain integers, so the expected set is converted
    // before comparing.
    for (const C::Content content : c.content)
      contents.insert(content);
    EXPECT_EQ(contents, AddonRecordOf(source)->providedContents);
  }
}

// The type is matched ignoring case, and an unsupported one such as "php" still yields static
// pages, with a warning.
TEST_F(PluginSourceTest, AWebInterfaceIsStaticPagesUnlessItIsWsgi)
{
  testsupport::CLogCapture log;
  struct Case
  {
    const char* attributes;
    WebinterfaceKind kind;
    const char* entry;
    bool warned;
  } cases[] = {
      {"", WEBINTERFACE_STATIC, "index.html", false},
      {"type=\"WSGI\" library=\"app.py\"", WEBINTERFACE_WSGI, "index.html", false},
      {"type=\"wsgi\" entry=\"start.py\"", WEBINTERFACE_WSGI, "start.py", false},
      {"type=\"Static\" entry=\"home.htm\"", WEBINTERFACE_STATIC, "home.htm", false},
      {"type=\"HTML\"", WEBINTERFACE_STATIC, "index.html", false},
      {"type=\"php\"", WEBINTERFACE_STATIC, "index.html", true},
  };
  int n = 0;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.attributes);
    // Discards what was logged before this case, so that the warning looked for below is its own.
    log.TakeText();
    const std::string id = "webinterface.w" + std::to_string(n++);
    const auto web = MakeAs<CWebinterface>(
        id, std::string("<extension point=\"vrin.webinterface\" ") + c.attributes + "/>");
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(c.kind, web->GetKind());
    EXPECT_EQ(c.entry, web->EntryPoint());
    EXPECT_EQ(c.warned, log.TakeText().find("Webinterface addon \"" + id +
                                            "\" has specified an unsupported type \"php\"") !=
                            std::string::npos);
    if (c.kind == WEBINTERFACE_WSGI)
    {
      // The folder passed in has no effect for WSGI: the library is returned. The base location
      // follows from the ID, so the second case gives /addons/webinterface.w1.
      EXPECT_EQ(web->LibPath(), web->GetEntryPoint("/srv/www"));
      EXPECT_EQ("/addons/" + id, web->GetBaseLocation());
    }
    else
    {
      EXPECT_EQ(PathUtils::AddFileToFolder(web->Path(), c.entry), web->GetEntryPoint(web->Path()));
      EXPECT_EQ("", web->GetBaseLocation());
    }
    const auto copy = std::dynamic_pointer_cast<CWebinterface>(web->Clone());
    EXPECT_EQ(c.kind, copy->GetKind());
    EXPECT_EQ(c.entry, copy->EntryPoint());
  }
  // Without a descriptor the defaults have to hold.
  const auto fromRecord = std::dynamic_pointer_cast<CWebinterface>(
      CAddonMgr::GetInstance().AddonFromProps(
          AddonProps("webinterface.r", ADDON_WEB_INTERFACE, "1.0.0", "1.0.0")));
  ASSERT_NE(fromRecord, nullptr);
  EXPECT_EQ(WEBINTERFACE_STATIC, fromRecord->GetKind());
  EXPECT_EQ("index.html", fromRecord->EntryPoint());
}

} // namespace
