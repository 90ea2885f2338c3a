// Placeholder.
#include "pictures/faces.h"
void DrawFace() {}
void DrawFaceLevel1() {}
void DrawFaceLevel2() {}
void DrawFaceLevel3() {}
void DrawFaceLevel4() {}
