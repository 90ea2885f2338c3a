// The face of the skill selection and its four expressions.
#pragma once

void DrawFace();
void DrawFaceLevel1();
void DrawFaceLevel2();
void DrawFaceLevel3();
void DrawFaceLevel4();
