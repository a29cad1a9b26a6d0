// One drawing of annotation objects (a display, a print, a burn-in): the
// text faces it opens, kept while it lasts (one for each face name and
// size, so that many text objects do not look their font up again and
// again), and the work it may do. The work is bounded by the objects'
// stored bytes and the device's pixels: each object drawn, each pixel a
// shape fills, each line of text laid out and each glyph rendered takes
// from it; once it is spent the remaining objects are not drawn. Made on
// the stack around a drawing loop; an object drawn outside one makes its
// own (Local).
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "text_face.h"

class CAnnDrawObj;
class CDC;

namespace wjimage {
class AnnDrawScope {
 public:
  // The objects to be drawn onto a device of devicePixels pixels.
  AnnDrawScope(const std::list<CAnnDrawObj*>& objects, int64_t devicePixels);
  AnnDrawScope(const CAnnDrawObj& object, int64_t devicePixels);
  ~AnnDrawScope();
  AnnDrawScope(const AnnDrawScope&) = delete;
  AnnDrawScope& operator=(const AnnDrawScope&) = delete;

  // The scope the calling thread draws in, or null.
  static AnnDrawScope* Current();
  // The pixels of a device context's drawable area.
  static int64_t DevicePixels(const CDC* dc);

  // The face of a name at a character height in a style, opened once in
  // the scope; null when none can be had or the work is spent.
  TextFace* Face(const std::string& faceCp932, int pixels, const TextStyle& style = {});
  // Takes units of work; false once it is spent.
  bool Spend(int64_t units);
  bool Spent() const { return left_ < 0; }
  // The work left, for the text layout to take from.
  int64_t* Work() { return &left_; }

  // The scope to draw one object in: the current one, or one of its own.
  class Local {
   public:
    Local(const CAnnDrawObj& object, const CDC* dc);
    AnnDrawScope& Get() { return current_ ? *current_ : *own_; }

   private:
    AnnDrawScope* current_;
    std::unique_ptr<AnnDrawScope> own_;
  };

 private:
  void Start(int64_t storedBytes, int64_t devicePixels);
  AnnDrawScope* previous_;
  int64_t left_ = 0;
  // A face found: its file and index, and what it lacks of the style.
  struct Found {
    std::string file;
    int index = 0;
    TextSynthesis synthesis;
  };
  std::map<std::tuple<std::string, bool, bool>, Found> matches_;  // name, bold, italic
  // file, index, pixels, and the style's four switches as bits
  std::map<std::tuple<std::string, int, int, int>, std::unique_ptr<TextFace>> faces_;
};

// Work units of a drawing: what an object costs beyond its pixels, and
// what opening a face costs.
inline constexpr int64_t kAnnObjectWork = 256, kAnnFaceOpenWork = int64_t{1} << 16;
// A text object's fill costs this much for each pixel of its frame that
// is shown, and the layer that takes its lines' ink this much for each of
// its pixels (the shown band of rows the lines take).
inline constexpr int64_t kAnnFillWorkPerPixel = 1, kAnnLayerWorkPerPixel = 2;
// The work a drawing may do: a base, the device's pixels kAnnWorkPerPixel
// times over, and kAnnWorkPerByte for each stored byte of its objects.
inline constexpr int64_t kAnnWorkBase = int64_t{1} << 24, kAnnWorkPerPixel = 32, kAnnWorkPerByte = 64;
}  // namespace wjimage
