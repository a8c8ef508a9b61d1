#pragma once

// Fills the slots of lower libraries that the application answers: the
// application object, its player wrapper, power handling, the current skin,
// the language information and the password manager. Fills only; safe to
// call again.
void WireApplication();
// The music library behind the video windows, the video art loader and the
// song rating actions.
void WireMusicLibraryLinks();
// The application's player as scripts' player objects see it.
void WireScriptPlayer();
