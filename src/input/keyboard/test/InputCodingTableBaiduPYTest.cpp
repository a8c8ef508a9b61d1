/*
 * Tests the pinyin table that asks a web service, with a fake service on one side and a message
 * window on the other. A test gives the fake a handler for its answers, starts the table, requests
 * pages and waits for the announcement, whose number then gives access to the candidates.
 * Targets() shows which requests were really made, and the fake's gate holds an answer back so
 * that a request can be caught half way. The last tests need no worker: they check address
 * building, answer parsing and the factory directly.
 */
#include "input/keyboard/InputCodingTableBaiduPY.h"
#include "core/VRINTinyXML.h"
#include "input/keyboard/InputCodingTableFactory.h"
#include "input/keyboard/test/LookupWindow.h"
#include "testsupport/Eventually.h"
#include "testsupport/FakePinyinService.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

using keyboardtest::LookupMessage;

using testsupport::CFakePinyinService;
using testsupport::Entries;
using testsupport::Http;

// The words that Entries(n) of the fake service stands for: n words of one character from U+4E00
// upwards, so Words(3) is U+4E00 to U+4E02.
std::vector<std::wstring> Words(int n)
{
  std::vector<std::wstring> words;
  for (int i = 0; i < n; ++i)
    words.emplace_back(1, static_cast<wchar_t>(0x4E00 + i));
  return words;
}

class InputCodingTableBaiduPYTest : public ::testing::Test
{
protected:
  // Delivers queued messages until the window holds count of them.
  bool DeliveredCount(size_t count)
  {
    return testsupport::Eventually([&] { return m_window.Delivered().size() >= count; });
  }

  keyboardtest::CScopedLookupWindow m_window;
};

TEST_F(InputCodingTableBaiduPYTest, PagesThroughTheServiceTwentyAtATime)
{
  // Declared before the service, whose handler keeps a reference to it: locals are destroyed in
  // reverse order, so the counter outlives the handler.
  int answers = 0;
  CFakePinyinService service([&answers](const std::string&) {
    // 25 entries first (the window moves on), then 5 (the last page).
    return Http(Entries(answers++ == 0 ? 25 : 5));
  });
  CInputCodingTableBaiduPY table(service.Url());
  EXPECT_EQ("abcdefghijklmnopqrstuvwxyz", table.GetCodeChars());
  EXPECT_FALSE(table.IsReady());
  table.Start();
  ASSERT_TRUE(testsupport::Eventually([&] { return table.IsReady(); }));

  EXPECT_FALSE(table.RequestCandidatePage("", true));
  ASSERT_TRUE(table.RequestCandidatePage("ni", true));
  ASSERT_TRUE(DeliveredCount(1));
  EXPECT_EQ(Words(25), table.TakeCandidates(1));
  EXPECT_TRUE(table.TakeCandidates(1).empty()) << "a list is given once";

  ASSERT_TRUE(table.RequestCandidatePage("ni", false));
  ASSERT_TRUE(DeliveredCount(2));
  EXPECT_EQ(Words(5), table.TakeCandidates(2));
  // Fewer than twenty ended the paging; a first page starts again.
  EXPECT_FALSE(table.RequestCandidatePage("ni", false));
  ASSERT_TRUE(table.RequestCandidatePage("ni", true));
  ASSERT_TRUE(DeliveredCount(3));
  table.Stop();
  EXPECT_FALSE(table.IsReady());

  // The window moves by twenty whatever the answer holds: after 25 entries the next request runs
  // from 20 to 40, not from 25. The 5 entries of that page end the paging, so the refused request
  // is absent here.
  EXPECT_EQ((std::vector<std::string>{"/py?input=ni&from=0&to=20", "/py?input=ni&from=20&to=40",
                                      "/py?input=ni&from=0&to=20"}),
            service.Targets());
  EXPECT_EQ((std::vector<LookupMessage>{{1, 0, 1, "ni"}, {2, 0, 1, "ni"}, {3, 0, 1, "ni"}}),
            m_window.Delivered());
}

TEST_F(InputCodingTableBaiduPYTest, AnAnswerForAnOldCodeIsDropped)
{
  CFakePinyinService service([](const std::string&) { return Http(Entries(3)); });
  CInputCodingTableBaiduPY table(service.Url());
  table.Start();
  // With the gate closed, the answer to "n" cannot arrive before "ni" is requested.
  service.CloseGate();
  ASSERT_TRUE(table.RequestCandidatePage("n", true));
  ASSERT_TRUE(testsupport::Eventually([&] { return service.Waiting(); }));
  // Typed on while the one-letter code is being fetched.
  ASSERT_TRUE(table.RequestCandidatePage("ni", true));
  service.OpenGate();
  ASSERT_TRUE(DeliveredCount(1));
  // Both codes reached the service but one message came: the dropped answer took no number, so
  // "ni" has number 1.
  EXPECT_EQ(2u, service.Targets().size());
  EXPECT_EQ((std::vector<LookupMessage>{{1, 0, 1, "ni"}}), m_window.Delivered());

  // A new code drops the answers nobody took for the old one; a further
  // page of a code not current is its first page.
  ASSERT_TRUE(table.RequestCandidatePage("hao", false));
  ASSERT_TRUE(DeliveredCount(2));
  table.Stop();
  EXPECT_EQ("/py?input=hao&from=0&to=20", service.Targets().back());
  EXPECT_TRUE(table.TakeCandidates(1).empty());
  EXPECT_EQ(Words(3), table.TakeCandidates(2));
}

// Three kinds of failure, then a good answer. A failure must move neither the page window nor the
// message number, nor end the paging, or the later requests would differ from the first.
TEST_F(InputCodingTableBaiduPYTest, AFailedRequestLeavesNoTrace)
{
  const std::string tooLarge(CInputCodingTableBaiduPY::MaxAnswerSize + 1, ' ');
  int answers = 0;
  CFakePinyinService service([&](const std::string&) {
    switch (answers++)
    {
      case 0:
        return Http("", 500);
      case 1:
        return std::string(); // the connection closes without an answer
      case 2:
        return Http(tooLarge);
      default:
        return Http(Entries(20));
    }
  });
  CInputCodingTableBaiduPY table(service.Url());
  table.Start();
  for (int i = 0; i < 4; ++i)
  {
    ASSERT_TRUE(table.RequestCandidatePage("ni", false));
    ASSERT_TRUE(testsupport::Eventually([&] { return service.Targets().size() == size_t(i + 1); }));
  }
  ASSERT_TRUE(DeliveredCount(1));
  table.Stop();
  // Only the fourth answered; each asked for the same page.
  EXPECT_EQ(std::vector<std::string>(4, "/py?input=ni&from=0&to=20"), service.Targets());
  EXPECT_EQ((std::vector<LookupMessage>{{1, 0, 1, "ni"}}), m_window.Delivered());
}

TEST_F(InputCodingTableBaiduPYTest, PlainHttpFollowsNoRedirect)
{
  CFakePinyinService elsewhere([](const std::string&) { return Http(Entries(3)); });
  // The second service's address up to "/py", with another path. A followed redirect would show up
  // among that service's targets.
  const std::string moved = elsewhere.Url().substr(0, elsewhere.Url().find("/py")) + "/moved";
  CFakePinyinService service([&](const std::string&) {
    return "HTTP/1.1 302 Found\r\nLocation: " + moved +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  });
  CInputCodingTableBaiduPY table(service.Url());
  table.Start();
  ASSERT_TRUE(table.RequestCandidatePage("ni", true));
  ASSERT_TRUE(testsupport::Eventually([&] { return service.Targets().size() == 1; }));
  // The worker takes one request at a time: once the second arrives, the
  // first is done, redirect and all.
  ASSERT_TRUE(table.RequestCandidatePage("hao", true));
  ASSERT_TRUE(testsupport::Eventually([&] { return service.Targets().size() == 2; }));
  table.Stop();
  EXPECT_TRUE(elsewhere.Targets().empty());
}

TEST_F(InputCodingTableBaiduPYTest, StopWaitsForATransferInProgress)
{
  CFakePinyinService service([](const std::string&) { return Http(Entries(1)); });
  CInputCodingTableBaiduPY table(service.Url());
  table.Start();
  service.CloseGate();
  ASSERT_TRUE(table.RequestCandidatePage("ni", true));
  ASSERT_TRUE(testsupport::Eventually([&] { return service.Waiting(); }));
  // Stop blocks this thread, so another one has to open the gate. The delay makes it likely that
  // Stop is already waiting by then.
  std::thread opener([&service] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    service.OpenGate();
  });
  table.Stop();
  // Read right after Stop: had it returned without waiting, the answer would still be held back.
  // This is EXPECT and not ASSERT, since leaving before the join would destroy a joinable thread
  // and end the program.
  EXPECT_TRUE(service.Answered());
  opener.join();
  EXPECT_FALSE(table.IsReady());

  // A stopped table starts a new worker.
  table.Start();
  ASSERT_TRUE(table.RequestCandidatePage("hao", true));
  // An announcement for "ni" from the first run may be among the messages, so the last code is
  // looked at and not the count.
  ASSERT_TRUE(testsupport::Eventually([&] {
    const auto& messages = m_window.Delivered();
    return !messages.empty() && messages.back().code == "hao";
  }));
  table.Stop();
}

TEST(InputCodingTableBaiduPYUrlTest, PlaceholdersAndAllowedAddresses)
{
  // An empty url means that the address is refused. Plain http passes for loopback hosts, and the
  // whole host counts: a name that merely begins like one is refused. The code is percent-encoded,
  // so "a b&c=%" becomes "a%20b%26c%3D%25", and the placeholders may stand in any order.
  const struct
  {
    const char* format;
    const char* code;
    const char* url;
  } cases[] = {
      {"https://py.example/q?c={code}&s={start}&e={end}", "nihao",
       "https://py.example/q?c=nihao&s=20&e=40"},
      {"https://py.example/{end}/{start}/{code}", "a b&c=%",
       "https://py.example/40/20/a%20b%26c%3D%25"},
      {"http://127.0.0.1:8080/q?c={code}", "ni", "http://127.0.0.1:8080/q?c=ni"},
      {"http://localhost/q?c={code}", "ni", "http://localhost/q?c=ni"},
      // A printf format is no format here.
      {"https://py.example/q?c=%s&n=%d&x=%n", "ni", "https://py.example/q?c=%s&n=%d&x=%n"},
      {"http://py.example/q?c={code}", "ni", ""},
      {"http://127.0.0.1.example.test/q?c={code}", "ni", ""},
      {"http://127.example/q?c={code}", "ni", ""},
      {"http://localhost.example.test/q?c={code}", "ni", ""},
      {"http://127.255.0.9/q?c={code}", "ni", "http://127.255.0.9/q?c=ni"},
      {"http://[::1]:8080/q?c={code}", "ni", "http://[::1]:8080/q?c=ni"},
      {"http://[::2]/q?c={code}", "ni", ""},
      {"http://10.255.0.1/q?c={code}", "ni", ""},
      {"ftp://127.0.0.1/q?c={code}", "ni", ""},
      {"", "ni", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.url, CInputCodingTableBaiduPY::BuildUrl(c.format, c.code, 20, 40)) << c.format;
}

TEST(InputCodingTableBaiduPYUrlTest, AnswersAreReadEntryByEntry)
{
  // A group has six characters. In the case with the "x" the second group would have to start at
  // the "x", so the word ends after its first character. A group cut short gives an empty word,
  // but still an entry.
  const struct
  {
    std::string body;
    std::vector<std::wstring> words;
  } cases[] = {
      {"[[\"\\u4f60\\u597d\",5],[\"\\u4f60\",1,{\"x\":1}]]", {L"你好", L"你"}},
      // A broken group ends its word; the groups are read at every sixth place.
      {"[\"\\u4f60\\uzz97\\u597d\",1]", {L"你"}},
      {"[\"\\u4f60x\\u597d\",1]", {L"你"}},
      {"[\"\\u4f\",1]", {L""}},
      {std::string("[\"\\u4f60\",1]\0[\"\\u597d\",1]", 24), {L"你"}},
      {"no entries here", {}},
      {"", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.words, CInputCodingTableBaiduPY::ParseAnswer(c.body)) << c.body;
}

TEST(InputCodingTableBaiduPYUrlTest, FactoryNeedsTheAddressAttribute)
{
  testsupport::CLogCapture log;
  // The attribute has to be present but may be empty: the first layout makes a table, not ready as
  // nobody started it, and only the second logs the warning.
  for (const auto& [xml, made] : std::vector<std::pair<std::string, bool>>{
           {"<layout apiurl=\"\"/>", true}, {"<layout/>", false}})
  {
    CVRINTinyXML document;
    document.Parse(xml);
    const auto table = CInputCodingTableFactory::Create("BaiduPY", document.RootElement());
    EXPECT_EQ(made, table != nullptr) << xml;
    if (table)
    {
      EXPECT_FALSE(table->IsReady());
    }
  }
  EXPECT_EQ(1u, log.Count("WARNING: CInputCodingTableFactory: invalid \"apiurl\" attribute"));
}

} // namespace
