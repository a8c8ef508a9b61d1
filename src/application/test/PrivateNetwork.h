#pragma once

// A private network namespace for the running-program tests that speak
// multicast: the test thread enters it, so the program started from there
// inherits it, and the link's traffic reaches no other test.

#include "testsupport/MulticastLink.h"

#include <string>

#include <gtest/gtest.h>

namespace apptest
{

class CPrivateNetwork
{
public:
  // Loopback and one multicast link at the address (/24), routed through
  // it; under ASSERT_NO_FATAL_FAILURE.
  void Enter(const std::string& address) { ASSERT_EQ("", m_link.Enter(address)); }

  // Back in the namespace the thread had.
  void Leave() { m_link.Leave(); }

private:
  testsupport::CMulticastLink m_link;
};

} // namespace apptest
