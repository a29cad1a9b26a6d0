// Sheet files: each sheet the scanner fed is written, as it was read and
// before any processing, into a file of the run's folder
// ("sheetNNNN-S.bmp", S 1 for the front and 2 for the back), so that no end
// of the process (a library that ends the program, a kill) loses it: the
// next start names the folder as it names a cut-off run's pages. A sheet's
// file goes once its image takes another sheet or the run ends, when the
// run has written or kept its page itself.
#pragma once
#include <cstdint>
#include <string>

struct RK5_SCAN_CONTEXT;
struct QD_IM_IMAGE;

// Where the sheets of the context's runs are written (empty: nowhere), and
// whether each file is synced to the disk before the sheet is reported
// read (against a power cut).
void Rk5_KeepSheetsIn(RK5_SCAN_CONTEXT* context, const std::string& folder, bool sync);
// Writes the image of one side of a sheet just read (the read thread); 0,
// or the errno of a file that could not be written (logged; the sheet goes
// on as read).
int Rk5_WriteSheetFile(RK5_SCAN_CONTEXT* context, int32_t sheet, int side, const QD_IM_IMAGE* image) noexcept;
// Removes the files of the sheets these images hold, before they take
// other sheets; with no images, every sheet file of the context.
void Rk5_DropSheetFiles(RK5_SCAN_CONTEXT* context, QD_IM_IMAGE* const* images = nullptr, int count = 0) noexcept;
