#pragma once

// Fills the slots of the lower tables that the settings answer: the advanced
// settings' lists and network values, and the application settings the
// lower libraries read. Before the settings have been initialised the slots
// answer as empty ones. Creates nothing; may be called again and leaves the
// same tables.
void WireSettings();
