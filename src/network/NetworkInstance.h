#pragma once

#include <memory>

class CNetwork;

// The application's one network object, from its creation in
// CApplication::Create to the end of its stop. Any thread.
namespace NETWORK
{
// Creates the network object unless one exists.
void CreateNetwork();
// Drops it; a caller still holding it keeps it until it lets go.
void DeleteNetwork();
// The network object; null before CreateNetwork and after DeleteNetwork.
// Never creates it.
std::shared_ptr<CNetwork> GetNetwork();
} // namespace NETWORK
