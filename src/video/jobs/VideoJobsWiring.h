#pragma once

// Fills the slots the video library queue answers: whether the library is
// being updated, the scanner's and the settings' clean-ups and the windows'
// watched marks.
// Fills only; the queue is made by the first request, never by a question.
void WireVideoJobs();
