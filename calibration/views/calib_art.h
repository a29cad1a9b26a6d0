// The calibration program's pictures, drawn rather than shipped: the
// program icon (large 32 and small 16 pixels) and the two pictures beside
// the dialog's instructions.
#pragma once
#include <QIcon>
#include <QPixmap>

// The program icon: a scanner taking in the white calibration sheet.
QIcon CalibAppIcon();
// The calibration sheet and a soft cloth for the reading unit.
QPixmap CalibSheetPicture();
// The sheet laid over the side guides and set into the feed slot.
QPixmap CalibInsertPicture();
