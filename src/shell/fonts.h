#pragma once

#include <QFont>

// The windows name the fonts of the platform the program was designed on (Tahoma, Arial,
// "Palatino Linotype", "Courier New"). Where those are not installed, Qt substitutes the
// closest ones this machine has: a serif for Palatino, a sans-serif for Tahoma and Arial, a
// monospaced font for Courier New. Called once at program start, before any window exists.
void installFontSubstitutes();

// The font as it is, drawing from its own face alone when that face has Latin and Cyrillic
// letters (all the sign-in window shows): looking up the faces that would supply other
// characters costs a start more than drawing the window does. Where the face lacks either
// script, the font keeps taking missing characters from other faces.
QFont ownFaceWhereItCovers(QFont font);
