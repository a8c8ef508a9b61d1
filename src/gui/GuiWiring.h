#pragma once

// Fills the tables of the libraries below the GUI that the GUI answers.
void WireGui();
