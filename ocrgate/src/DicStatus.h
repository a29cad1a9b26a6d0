// The renumbering of the engine's dictionary statuses for callers.
#pragma once

namespace ocrgate {

// User pattern dictionary: 520 528, 524 530, 1283 531, 1284 533, 1285 534,
// 1286 535; others unchanged.
int PatternStatus(int engine);
// Word dictionary: 520 1280, 524 1282; others unchanged.
int WordStatus(int engine);
// The same with the end of an iteration (522) or an unopened file (526)
// given as -1, where the function says so.
int WithEnd(int status, int engine, int endCode);

}  // namespace ocrgate
