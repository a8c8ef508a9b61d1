#pragma once

// The MySQL engine's tests share one private MariaDB server per test
// process; each test works in a database of its own on it.

#include "DatabaseTestSupport.h"
#include "database/MysqlDataset.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/MariaDbServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

} // namespace dbtest
