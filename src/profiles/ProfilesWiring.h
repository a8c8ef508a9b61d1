#pragma once

// Fills the slots the profiles manager answers: where the current profile's
// user data lies, and the profiles the lock checks read.
void WireProfiles();
