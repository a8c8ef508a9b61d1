#pragma once

// Fills the network services' slots of the AirPlay server.
void WireNetworkAirPlay();
