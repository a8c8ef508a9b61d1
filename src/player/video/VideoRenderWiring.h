#pragma once

// Fills the slots the render manager answers in the tables below it.
void WireVideoRender();
