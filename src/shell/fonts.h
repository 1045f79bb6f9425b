#pragma once

// The windows name the fonts of the platform the program was designed on (Tahoma, Arial,
// "Palatino Linotype", "Courier New"). Where those are not installed, Qt substitutes the
// closest ones this machine has: a serif for Palatino, a sans-serif for Tahoma and Arial, a
// monospaced font for Courier New. Called once at program start, before any window exists.
void installFontSubstitutes();
