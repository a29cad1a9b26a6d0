// Reading of region records: the head (type and rectangle) and the region
// of the type with its sub-record.
#include "region_factory.h"

#include "model_stream.h"
#include "zqdocument/figure.h"
#include "zqdocument/image.h"
#include "zqdocument/table.h"

namespace zqdoc {
namespace {
bool ReadHead(FILE* fp, int32_t* type, double rect[4]) {
  if (!ReadI32(fp, type)) return false;
  for (int i = 0; i < 4; ++i) {
    if (!ReadF64(fp, &rect[i])) return false;
  }
  return true;
}
}  // namespace

CZqDocRegion* ReadRegion(FILE* fp) {
  int32_t type = 0;
  double r[4];
  if (!ReadHead(fp, &type, r)) return nullptr;
  CZqDocRegion* region = nullptr;
  switch (type) {
    case CZqDocRegion::Character: {
      auto* text = new CZqDocRegionCharacter;
      text->Read(fp);
      region = text;
      break;
    }
    case CZqDocRegion::Table: {
      auto* table = new CZqDocRegionTable;
      table->Read(fp);
      region = table;
      break;
    }
    case CZqDocRegion::Image: {
      auto* image = new CZqDocRegionImage;
      image->Read(fp);
      region = image;
      break;
    }
    case CZqDocRegion::Figure: {
      auto* figure = new CZqDocRegionFigure;
      figure->Read(fp);
      region = figure;
      break;
    }
    default:
      // No record length is known for another type: reading ends here.
      MarkMalformed(fp);
      return nullptr;
  }
  region->SetRect(r[0], r[1], r[2], r[3]);
  return region;
}

CZqDocRegionTableCell* ReadCell(FILE* fp) {
  int32_t type = 0;
  double r[4];
  if (!ReadHead(fp, &type, r)) return nullptr;
  if (type != CZqDocRegion::Character) {
    MarkMalformed(fp);
    return nullptr;
  }
  auto* cell = new CZqDocRegionTableCell;
  cell->Read(fp);
  cell->SetRect(r[0], r[1], r[2], r[3]);
  return cell;
}
}  // namespace zqdoc
