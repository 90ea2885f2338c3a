// The shared state of the game: every variable every routine reads and writes.
#pragma once

#include <cstdint>

constexpr int FieldRows = 17;
constexpr int FieldCols = 23;

constexpr uint8_t CellEmpty = 0;
constexpr uint8_t CellVisited = 1;
constexpr uint8_t CellBomb = 2;

// Row by row: cell (row, column) is element row * 23 + column.
extern uint8_t Minefield[FieldRows * FieldCols];
inline uint8_t& Cell(int row, int col) { return Minefield[row * FieldCols + col]; }

extern int16_t GraphDriver;
extern int16_t GraphMode;
extern int16_t TankX;
extern int16_t TankY;
extern int16_t TankRow;
extern int16_t TankCol;
extern uint8_t SmallCells;  // 0: 7 x 10 cells of 56 pixels, 1: 14 x 20 cells of 28 pixels
extern char ZoneMode;       // 'N': whole first row free, 'Z': two-by-two square free
extern char SkillLetter;    // 'A' to 'D', the level last chosen
extern bool PrizeShown;
extern uint8_t BombsNear;
extern uint8_t PrevBombsNear;
extern void* LargeTankImage;
extern void* SmallTankImage;

extern bool FmPresent;          // settled once by SoundInit
extern int16_t TitleCycle;      // cycles of the title animation
extern uint16_t SkillScanCode;  // the byte last read by the skill selection

inline int BoardRows() { return SmallCells == 0 ? 7 : 14; }
inline int BoardCols() { return SmallCells == 0 ? 10 : 20; }

// What the run time does before the first statement: every global of the game to
// zero (the platform's own, such as the random seed, are reset when the PC is switched on).
void ClearGlobalData();
