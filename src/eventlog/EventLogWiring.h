#pragma once

// Registers the event log's view state, its events:// listing and its
// "eventlog.show" callback, and fills the slots through which the libraries
// below record events.
void WireEventLog();

// The event that the program has started, for the current profile.
void AddStartupEvent();
