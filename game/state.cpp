/*
 * Holds the game's shared globals and zeroes them all in one call at start-up.
 */
#include "game/state.h"

#include <cstring>

// Cell (14, 20), the last of the larger board, is element 14 * 23 + 20 = 342.
uint8_t Minefield[FieldRows * FieldCols];
int16_t GraphDriver;
int16_t GraphMode;
int16_t TankX;
int16_t TankY;
int16_t TankRow;
int16_t TankCol;
uint8_t SmallCells;
char ZoneMode;
char SkillLetter;
bool PrizeShown;
uint8_t BombsNear;
uint8_t PrevBombsNear;
void* LargeTankImage;
void* SmallTankImage;
bool FmPresent;
int16_t TitleCycle;
uint16_t SkillScanCode;

void ClearGlobalData() {
  std::memset(Minefield, 0, sizeof Minefield);
  GraphDriver = GraphMode = 0;
  TankX = TankY = TankRow = TankCol = 0;
  SmallCells = 0;
  ZoneMode = SkillLetter = 0;
  PrizeShown = false;
  BombsNear = PrevBombsNear = 0;
  // The pointers are dropped, not freed, so this must run before BuildTankSprites allocates the
  // images.
  LargeTankImage = SmallTankImage = nullptr;
  FmPresent = false;
  TitleCycle = 0;
  SkillScanCode = 0;
}
