#pragma once

// The slots of lower libraries that the application, its player wrapper,
// power handling, skin, language information and password manager answer.
void WireApplication();
