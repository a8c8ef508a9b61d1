#pragma once

// The database manager creates and upgrades the video library at start-up.
void WireVideoDatabase();
