#pragma once

// The built program on a display as a new user meets it, driven by the
// shipped key map: the windows reached from Home by keys, the focus and the
// labels read back over JSON-RPC, the profile's sources and video library
// made before it starts.

#include "application/test/JsonRpcClientRun.h"
#include "application/test/PlaybackOnDisplay.h"
#include "application/test/VideoLibraryOnDisplay.h"
#include "testsupport/JsonRpcPort.h"
#include "video/VideoInfoTag.h"

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace playbacktest
{

class NewUserOnDisplayTest : public PlaybackOnDisplayTest
{
protected:
  void SetUp() override
  {
    PlaybackOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_port = testsupport::GiveJsonRpcAFreePort(UserData());
    fs::create_directories(m_root / "films");
  }

  std::vector<std::string> Labels(const std::vector<std::string>& infos)
  {
    return apptest::InfoLabels(m_port, infos, m_root.Path("requests.json"));
  }
  std::string Label(const std::string& info) { return Labels({info}).front(); }

  CVariant Call(const std::string& method, const std::string& params = "{}")
  {
    const CVariant replies = apptest::RunJsonRpcClient(
        "calls", m_port,
        {R"({"jsonrpc":"2.0","id":1,"method":")" + method + R"(","params":)" + params + "}"},
        m_root.Path("requests.json"));
    return apptest::Json(replies[0u].asString());
  }

  bool Boolean(const std::string& condition)
  {
    const CVariant reply = Call("VRIN.GetInfoBooleans", R"({"booleans":[")" + condition + R"("]})");
    return reply["result"][condition].asBoolean();
  }

  bool Playing()
  {
    const CVariant players = Call("Player.GetActivePlayers")["result"];
    return players.isArray() && players.size() > 0;
  }

  // The profile's video database with the films as movies, the folder as
  // a source whose content is movies by the shipped local scraper.
  void Library(const std::vector<std::pair<std::string, std::string>>& films)
  {
    std::vector<std::pair<std::string, CVideoInfoTag>> tagged;
    for (const auto& [file, title] : films)
    {
      CVideoInfoTag tag;
      tag.m_strTitle = title;
      tagged.emplace_back(file, tag);
    }
    ASSERT_NO_FATAL_FAILURE(TaggedLibrary(tagged));
  }
  // The same with what each film's tag holds.
  void TaggedLibrary(const std::vector<std::pair<std::string, CVideoInfoTag>>& films)
  {
    ASSERT_TRUE(UseLocalMovieScraper(m_root.Root(), UserData(), m_root.Path("films") + "/"));
    CVideoDatabase db;
    ASSERT_TRUE(OpenVideoDatabase(UserData(), db));
    for (const auto& [file, tag] : films)
      ASSERT_LT(0, db.SetDetailsForMovie(file, tag, {}));
    db.Close();
  }

  void Sources(const std::string& kind, const std::string& name, const std::string& folder)
  {
    m_sources += "<" + kind + "><source><name>" + name + "</name><path pathversion=\"1\">" +
                 folder + "</path></source></" + kind + ">";
    testsupport::WriteFile(UserData() / "sources.xml", "<sources>" + m_sources + "</sources>");
  }

  // Home's Videos at the library's root. The window comes back where it was
  // left, so Backspace climbs to the root first.
  void OpenVideos()
  {
    ASSERT_TRUE(FocusBy("Up", 101));
    const size_t inits = Times("------ Window Init (MyVideoNav.xml) ------");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (MyVideoNav.xml) ------", inits + 1)) << Log();
    // Only the root lists no parent folder first.
    const auto atRoot = [&] {
      const std::vector<std::string> shown = Labels(
          {"System.CurrentWindow", "Container.ListItemAbsolute(0).Label"});
      return shown[0] == "videos" && !shown[1].empty() && shown[1] != "..";
    };
    for (int i = 0; i < 6 && !testsupport::Eventually(atRoot, 2s); ++i)
      Key("BackSpace");
    ASSERT_TRUE(atRoot()) << Log();
  }

  // Home's Pictures, then the "Pictures" source, whose panel steps by Right.
  void OpenPictures()
  {
    ASSERT_TRUE(FocusBy("Down", 103));
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (MyPics.xml) ------")) << Log();
    ASSERT_TRUE(FocusItem("Pictures", "Right"));
    Key("Return");
  }

  // Home's Videos, then the library's Movies and its Titles.
  void OpenMovieTitles()
  {
    ASSERT_NO_FATAL_FAILURE(OpenVideos());
    ASSERT_TRUE(FocusItem("Movies"));
    Key("Return");
    ASSERT_TRUE(FocusItem("Titles"));
    const size_t listed = Times("GetDirectory (library://video/movies/titles.xml/)");
    Key("Return");
    ASSERT_TRUE(LogShows("GetDirectory (library://video/movies/titles.xml/)", listed + 1)) << Log();
  }

  // The entry of the open context menu that has the label, chosen by keys.
  bool ChooseFromMenu(const std::string& label)
  {
    // The menu's buttons are made as it opens.
    std::this_thread::sleep_for(500ms);
    int index = -1;
    testsupport::Eventually(
        [&] {
          for (int i = 0; i < 16 && index < 0; ++i)
            if (Label("Control.GetLabel(" + std::to_string(1001 + i) + ")") == label)
              index = i;
          return index >= 0;
        },
        10s);
    if (index < 0 || !FocusBy("Down", 1001 + index))
      return false;
    Key("Return");
    return true;
  }

  size_t Times(const std::string& text) const { return CountOf(Log(), text); }

  // Presses the key until the control has the focus, at most twelve times.
  testing::AssertionResult FocusBy(const std::string& key, int control)
  {
    const std::string focused = "Control.HasFocus(" + std::to_string(control) + ")";
    for (int i = 0; i < 12; ++i)
    {
      if (testsupport::Eventually([&] { return Boolean(focused); }, 1s))
        return testing::AssertionSuccess();
      Key(key);
    }
    return testing::AssertionFailure()
           << "no focus on " << control << " in "
           << testing::PrintToString(Labels({"System.CurrentWindow", "System.CurrentControl"}));
  }

  // Presses the key (Down in a list, Right in the pictures' panel) from
  // the top of the listing until the focused item has the label.
  testing::AssertionResult FocusItem(const std::string& label, const std::string& key = "Down")
  {
    Key("Home");
    for (int i = 0; i < 12; ++i)
    {
      if (testsupport::Eventually([&] { return Label("Container.ListItem.Label") == label; }, 1s))
        return testing::AssertionSuccess();
      Key(key);
    }
    std::vector<std::string> listed = {"System.CurrentWindow", "Container.FolderPath"};
    for (int i = 0; i < 6; ++i)
      listed.push_back("Container.ListItemAbsolute(" + std::to_string(i) + ").Label");
    return testing::AssertionFailure()
           << label << " not among " << testing::PrintToString(Labels(listed));
  }

  // Home's Favourites, then the favourite of that name chosen by keys; the
  // dialog, which holds the keys until it has gone, closed.
  void OpenFavourite(const std::string& name)
  {
    ASSERT_TRUE(FocusBy("Down", 107));
    const size_t shown = Times("------ Window Init (DialogFavourites.xml) ------");
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Init (DialogFavourites.xml) ------", shown + 1)) << Log();
    bool found = false;
    for (int i = 0; i < 8 && !found; ++i)
    {
      found = testsupport::Eventually(
          [&] { return Label("Container(450).ListItem.Label") == name; }, 1s);
      if (!found)
        Key("Down");
    }
    ASSERT_TRUE(found) << name;
    Key("Return");
    ASSERT_TRUE(LogShows("------ Window Deinit (DialogFavourites.xml) ------", shown + 1)) << Log();
  }

  // Home's Videos, then its Files entry and the source's listing.
  void OpenSource(const std::string& source)
  {
    ASSERT_NO_FATAL_FAILURE(OpenVideos());
    ASSERT_TRUE(FocusItem("Files"));
    Key("Return");
    ASSERT_TRUE(FocusItem(source));
    Key("Return");
    ASSERT_TRUE(LogShows("GetDirectory (" + m_root.Path("films") + "/)")) << Log();
  }

  int m_port = 0;
  std::string m_sources;
};

} // namespace playbacktest
