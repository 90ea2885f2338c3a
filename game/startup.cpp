/*
 * Takes the program from zeroed globals to a running game. Linked drivers and fonts are registered
 * before graphics mode starts, sprites are drawn once it is on, and the intro's choices then shape
 * the first field.
 */
#include "game/startup.h"

#include <string>

#include "game/new_field.h"
#include "game/play_loop.h"
#include "game/state.h"
#include "intro/intro.h"
#include "pictures/tank.h"
#include "platform/graph/graph.h"
#include "platform/pc/pc.h"
#include "sound/tone_driver.h"

void ReportGraphError(std::string_view name) {
  std::string line(name);
  line += ": ";
  line += GraphErrorMsg(GraphResult());
  WriteConsoleLine(line);
  ExitProgram(1);
}

namespace {

struct Registration {
  const EmbeddedBlock& block;
  bool is_font;
};

// The linked-in drivers, then the stroked fonts, in the order they are made known.
const Registration Registrations[] = {
    {CgaDriverBlock, false},    {EgaVgaDriverBlock, false}, {HercDriverBlock, false},
    {AttDriverBlock, false},    {Pc3270DriverBlock, false}, {GothicFontBlock, true},
    {SansSerifFontBlock, true}, {SmallFontBlock, true},     {TriplexFontBlock, true},
};

void RegisterLinkedBlocks() {
  for (const Registration& r : Registrations) {
    int result = r.is_font ? RegisterBGIfont(r.block.data) : RegisterBGIdriver(r.block.data);
    // A negative result is an error code; ReportGraphError does not return, so the first failing
    // block ends the program.
    if (result < 0) ReportGraphError(r.block.name);
  }
}

}  // namespace

void ZemkMain() {
  ClearGlobalData();
  StartConsole();
  SoundInit();
  RegisterLinkedBlocks();
  // GraphDriver is still 0 here, which asks the library to detect the adapter.
  InitGraph(GraphDriver, GraphMode, "");
  // Needs graphics mode, as the images are captured from the screen; it also changes SmallCells,
  // which the intro sets again.
  BuildTankSprites();
  SetBkColor(Red);
  Intro();
  NewField();
  PlayLoop();
}
