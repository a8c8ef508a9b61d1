#pragma once

// Makes the add-on manager build repositories as repository objects and
// fills the install requests of the plug-in folders and the feed manager
// with the installer; the add-on folders and the manager reach the
// repository updater. Creates nothing; may run many times.
void WireAddonRepository();
