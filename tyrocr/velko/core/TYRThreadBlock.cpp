/*
 * Holds the storage behind the engine's thread state, so a value set on one thread stays invisible
 * to others.
 */
#include "velko/core/TYRThreadBlock.h"

thread_local ITYRDebug* TYRThreadBlock::m_pLogger = nullptr;
thread_local ITYRConst* TYRThreadBlock::m_pConst = nullptr;
thread_local IMem* TYRThreadBlock::m_pMem = nullptr;
thread_local int TYRThreadBlock::m_nEngines = 0;
thread_local void* TYRThreadBlock::m_pTiff = nullptr;
thread_local char TYRThreadBlock::m_szCreateError[256] = {};
