#pragma once

// The MySQL engine's tests share one private MariaDB server per test
// process; each test works in a database of its own on it.

#include "DatabaseTestSupport.h"
#include "database/MysqlDataset.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/MariaDbServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace dbtest
{

inline testsupport::CMariaDbServer& MysqlServer()
{
  return testsupport::CMariaDbServer::Shared();
}

// Connection settings of the test user on the server.
inline CDbConnectionSettings MysqlOn(const testsupport::CMariaDbServer& server)
{
  CDbConnectionSettings settings;
  settings.type = "mysql";
  settings.host = server.Host();
  settings.port = server.Port();
  settings.user = server.User();
  settings.pass = server.Password();
  return settings;
}

inline void Configure(dbiplus::MysqlDatabase& db, const testsupport::CMariaDbServer& server,
                      const std::string& name)
{
  db.SetHost(server.Host());
  db.SetPort(server.Port());
  db.SetLogin(server.User());
  db.SetPassword(server.Password());
  db.SetDatabaseName(name);
}

// The name of the running test, usable as a database name.
inline std::string TestDatabaseName()
{
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("t_") + info->test_suite_name() + "_" + info->name();
  for (char& c : name)
  {
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  }
  return name.substr(0, 60);
}

// A connection of the test user on a fresh database of the test's name, and
// a dataset on it.
class MysqlFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(Server().Running()) << Server().ErrorLog();
    m_name = TestDatabaseName();
    Server().Query("DROP DATABASE IF EXISTS " + m_name);
    Configure(m_db, Server(), m_name);
    ASSERT_EQ(m_db.Connect(true), 1);
    m_ds = m_db.CreateDataset();
  }

  void TearDown() override
  {
    m_ds.reset();
    m_db.Disconnect();
    if (Server().Running())
      Server().Query("DROP DATABASE IF EXISTS " + m_name);
  }

  static testsupport::CMariaDbServer& Server() { return MysqlServer(); }

  // What the command-line client prints for a statement on this database.
  std::string Cli(const std::string& statement) const { return Server().Query(statement, m_name); }

  // The server's id of this connection's session.
  std::string SessionId()
  {
    m_ds->Query("SELECT CONNECTION_ID()");
    return m_ds->FieldValueByIndex(0).GetAsString();
  }

  template<class Call>
  static std::string RaisedBy(Call&& call)
  {
    return dbtest::RaisedBy(std::forward<Call>(call));
  }

  std::string m_name;
  dbiplus::MysqlDatabase m_db;
  std::unique_ptr<dbiplus::Dataset> m_ds;
};

// Another program's session that deadlocks a writer of the library on the
// server: it holds the gap where a folder's path row goes, behind 300 rows
// of its own so that the server undoes the writer's lighter transaction,
// and once the writer's insert of that row waits for the gap, asks for the
// version row the writer's transaction holds.
class CDeadlockingSession
{
public:
  explicit CDeadlockingSession(const std::string& schema)
  {
    Configure(m_client, MysqlServer(), schema);
    EXPECT_EQ(1, m_client.Connect(false));
    m_ds = m_client.CreateDataset();
    m_ds->Exec("CREATE TABLE heavy (a integer)");
  }
  ~CDeadlockingSession() { Join(); }
  CDeadlockingSession(const CDeadlockingSession&) = delete;
  CDeadlockingSession& operator=(const CDeadlockingSession&) = delete;

  // Returns once the gap is held; the rest runs on a thread of its own.
  void HoldTheGapOf(const std::string& folder)
  {
    m_thread = std::thread([this, folder] {
      m_client.StartTransaction();
      std::string many = "INSERT INTO heavy VALUES (0)";
      for (int i = 1; i < 300; ++i)
        many += ", (" + std::to_string(i) + ")";
      m_ds->Exec(many);
      m_ds->Query(m_client.Prepare("SELECT idPath FROM path WHERE strPath='%s' FOR UPDATE",
                                   folder.c_str()));
      m_held = true;
      // Once the writer waits for the gap (its insert stays listed), the
      // session asks for its lock.
      EXPECT_TRUE(testsupport::Eventually(
          [] {
            return MysqlServer().Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                       "WHERE INFO LIKE 'insert into path%'") == "1\n";
          },
          std::chrono::seconds(20)));
      m_ds->Query("SELECT idVersion FROM version FOR UPDATE");
      m_client.CommitTransaction();
    });
    while (!m_held)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void Join()
  {
    if (m_thread.joinable())
      m_thread.join();
  }

private:
  dbiplus::MysqlDatabase m_client;
  std::unique_ptr<dbiplus::Dataset> m_ds;
  std::atomic<bool> m_held{false};
  std::thread m_thread;
};

} // namespace dbtest
