/* Leptonica's side of the grey-page benchmarks (a C file of the bench). */
#pragma once
#ifdef __cplusplus
extern "C" {
#endif
void* LeptGreyPage(const unsigned char* grey, int width, int height);
void LeptFreePage(void* page);
int LeptFloydSteinberg(void* page);
int LeptRotate(void* page, float degrees);
int LeptMedian3(void* page);
void LeptQuiet(void);
#ifdef __cplusplus
}
#endif
