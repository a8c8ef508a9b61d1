#pragma once

// The database manager creates and upgrades the music library at start-up.
void WireMusicDatabase();
