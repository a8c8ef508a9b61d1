#pragma once

// Fills the slots of lower libraries that the application answers: the
// application object, its player wrapper, power handling, the current skin,
// the language information and the password manager. Fills only; safe to
// call again.
void WireApplication();
// The music library behind the video windows, the video art loader and the
// song rating actions.
void WireMusicLibraryLinks();
// The application's music scanner behind the scan and clean-up entry points,
// the media settings, a new music source and the music database.
void WireMusicScans();
// The application's player and playlists behind the music windows.
void WireMusicWindows();
// The JSON-RPC method handlers of the namespaces built so far, registered
// with the method table before the start-up builds the description.
void WireJsonRpcMethods();
// The application's player as scripts' player objects see it.
void WireScriptPlayer();
// The PVR manager started and stopped with the program, and what the
// JSON-RPC methods and the language change ask of it.
void WireApplicationPVR();
// The weather service behind the weather window, its labels, a change of
// the regional units and the wake-up.
void WireWeather();
// The application's player and volume behind the AirPlay server's requests.
void WireApplicationAirPlay();
void WireApplicationUPnPRenderer();
// The peripherals manager started and stopped with the program, offered
// every action first, and its devices' toasts, list, commands and joystick.
void WireApplicationPeripherals();
