#pragma once

// Fills the network services' UPnP slots and hands the kit's file access to
// the file system.
void WireUPnP();
