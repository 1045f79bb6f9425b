#pragma once

#include <QFont>

// The windows name the fonts of the platform the program was designed on (Tahoma, Arial,
// "Palatino Linotype", "Courier New"). Where those are not installed, Qt substitutes the
// closest ones this machine has: a serif for Palatino, a sans-serif for Tahoma and Arial, a
// monospaced font for Courier New. Called once at program start, before any window exists.
void installFontSubstitutes();

// Leaves Type 1 font files out of the fonts the program may use, so a face installed both as
// Type 1 and as OpenType (the URW faces that stand in for Palatino) is read from its OpenType
// file, which FreeType opens several times faster. The desktop's own toolkits no longer draw
// Type 1 fonts either. Called once, before the application object; where fontconfig cannot take
// the rule, every font stays available.
void leaveOutType1Fonts();

// The font with its family named as this machine has it (the designed one or its first
// installed substitute: the face Qt would choose for it), drawing from that face alone when it
// has Latin and Cyrillic letters (all the sign-in window shows): looking up the faces that would
// supply other characters costs a start more than drawing the window does. Where the face lacks
// either script, the font keeps taking missing characters from other faces.
QFont ownFaceWhereItCovers(QFont font);
