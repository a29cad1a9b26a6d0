// Reading of region records: the head (type and rectangle) and the region
// of the type with its sub-record.
#include "region_factory.h"

#include "model_stream.h"
#include "zqdocument/figure.h"
#include "zqdocument/image.h"
#include "zqdocument/table.h"

namespace zqdoc {
namespace {
bool ReadHead(FILE* fp, int32_t* type, DocRect* rect) { return ReadI32(fp, type) && rect->Read(fp); }
}  // namespace

CZqDocRegion* ReadRegion(FILE* fp) {
  int32_t type = 0;
  DocRect r;
  if (!ReadHead(fp, &type, &r)) return nullptr;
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
  region->SetRect(r.left, r.top, r.right, r.bottom);
  return region;
}

CZqDocRegionTableCell* ReadCell(FILE* fp) {
  int32_t type = 0;
  DocRect r;
  if (!ReadHead(fp, &type, &r)) return nullptr;
  if (type != CZqDocRegion::Character) {
    MarkMalformed(fp);
    return nullptr;
  }
  auto* cell = new CZqDocRegionTableCell;
  cell->Read(fp);
  cell->SetRect(r.left, r.top, r.right, r.bottom);
  return cell;
}
}  // namespace zqdoc
