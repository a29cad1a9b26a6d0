// The control block of the stand-in outside engine (frengine_standin.cpp):
// the failures a test asks for and what the engine was given. The module
// exports it as AbyStandinControl; tests reach it through the loaded module.
#pragma once

struct AbyStandinState {
  // Statuses to answer (0: success).
  int getEngineStatus = 0;  // GetEngineObject
  int loadImageStatus = 0;  // IEngine::LoadRawImage
  int processStatus = 0;    // IPage::Process
  const char16_t* errorDescription = u"stand-in refused";
  const char16_t* errorSource = u"FREngine stand-in";
  // The layout of a processed page: a text block without text first.
  bool emptyBlockFirst = false;
  // The confidence figure of every character (-1: none).
  int confidence = 90;

  // What the engine was given.
  int getEngineCalls = 0;
  int loadImageCalls = 0;
  int processCalls = 0;
  int recognizeCalls = 0;
  char predefinedProfile[32] = {};
  int setting = -1;
  char profile[512] = {};
  char languages[64] = {};  // names set on the recognition parameters, comma-separated
  int recognizerOption = 0;
  int pageOption = 0;
  int format = -1, width = 0, height = 0, bytesPerRow = 0, xDpi = 0, yDpi = 0;
  unsigned char firstByte = 0;  // the first byte of the last image's top row
  int regionLeft = 0, regionTop = 0, regionRight = 0, regionBottom = 0;  // last region made
  int liveObjects = 0;  // objects handed out and not released (the engine object too)
};

using AbyStandinControlFn = AbyStandinState* (*)();
