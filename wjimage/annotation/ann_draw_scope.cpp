// Drawing scopes of annotation objects: faces opened once, work bounded.
#include "ann_draw_scope.h"

#include <algorithm>

#include "ann_archive.h"
#include "ann_objects.h"
#include "wjimage/cdc.h"

namespace wjimage {
namespace {
// Gives annotation drawing a work budget and a store of opened text faces. Constructing a scope
// sums the stored bytes of its objects, sets the budget from them and the device pixels, and makes
// the scope the thread's current one; destroying it puts the previous one back, so scopes must end
// in reverse order on the thread that made them. Drawing code reaches the scope through Local,
// then takes work with Spend and faces with Face, which itself spends work when it has to look up
// or open something.
thread_local AnnDrawScope* t_current = nullptr;
// Entries a scope keeps: beyond them its caches start over.
constexpr size_t kMaxMatches = 256, kMaxFaces = 64;
}  // namespace

AnnDrawScope::AnnDrawScope(const std::list<CAnnDrawObj*>& objects, int64_t devicePixels) : previous_(t_current) {
  int64_t bytes = 0;
  for (const CAnnDrawObj* o : objects)
    if (o) bytes += static_cast<int64_t>(AnnStoredBytes(*o));
  Start(bytes, devicePixels);
}

AnnDrawScope::AnnDrawScope(const CAnnDrawObj& object, int64_t devicePixels) : previous_(t_current) {
  Start(static_cast<int64_t>(AnnStoredBytes(object)), devicePixels);
}

void AnnDrawScope::Start(int64_t storedBytes, int64_t devicePixels) {
  // A 100 x 100 device and 50 stored bytes give 16777216 + 320000 + 3200 = 17100416 units.
  left_ = kAnnWorkBase + kAnnWorkPerPixel * std::max<int64_t>(devicePixels, 0) + kAnnWorkPerByte * storedBytes;
  t_current = this;
}

AnnDrawScope::~AnnDrawScope() { t_current = previous_; }

AnnDrawScope* AnnDrawScope::Current() { return t_current; }

int64_t AnnDrawScope::DevicePixels(const CDC* dc) {
  return dc ? int64_t{dc->GetDeviceCaps(HORZRES)} * dc->GetDeviceCaps(VERTRES) : 0;
}

bool AnnDrawScope::Spend(int64_t units) {
  // The units are taken even when they do not fit, so after one refusal later requests are refused
  // too. Landing exactly on 0 still succeeds.
  left_ -= units;
  return left_ >= 0;
}

TextFace* AnnDrawScope::Face(const std::string& faceCp932, int pixels, const TextStyle& style) {
  const auto name = std::make_tuple(faceCp932, style.Bold(), style.italic);
  auto match = matches_.find(name);
  if (match == matches_.end()) {
    if (!Spend(kAnnFaceOpenWork)) return nullptr;
    Found found;
    // A failed lookup is kept as an empty file name, so the same missing face is not searched for
    // again.
    if (!TextFace::Match(faceCp932, style, &found.file, &found.index, &found.synthesis)) found.file.clear();
    if (matches_.size() >= kMaxMatches) matches_.clear();
    match = matches_.emplace(name, found).first;
  }
  const Found& found = match->second;
  if (found.file.empty()) return nullptr;
  // Underline and strikeout play no part in the match but do tell opened faces apart: slant with
  // underline gives 2 | 4 = 6.
  const int switches = found.synthesis.embolden | found.synthesis.slant << 1 | style.underline << 2 |
                       style.strikeOut << 3;
  const auto key = std::make_tuple(found.file, found.index, pixels, switches);
  auto face = faces_.find(key);
  if (face == faces_.end()) {
    if (!Spend(kAnnFaceOpenWork)) return nullptr;
    auto made = std::make_unique<TextFace>();
    if (!made->OpenFile(found.file, found.index, pixels, style, found.synthesis)) made.reset();
    // Clearing destroys the faces handed out before, so a pointer from Face must not be held
    // across another call to it.
    if (faces_.size() >= kMaxFaces) faces_.clear();
    face = faces_.emplace(key, std::move(made)).first;
  }
  return face->second.get();
}

AnnDrawScope::Local::Local(const CAnnDrawObj& object, const CDC* dc) : current_(t_current) {
  if (!current_) own_ = std::make_unique<AnnDrawScope>(object, DevicePixels(dc));
}
}  // namespace wjimage
