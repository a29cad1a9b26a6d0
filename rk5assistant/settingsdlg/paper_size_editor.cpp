/*
 * Edits the paper list behind a dialog. Changes collect in a working copy of the current entry and
 * reach the store only through Commit, which runs before another entry is selected, added or
 * moved. A refused commit stops that action and leaves the current entry in place. The item texts
 * run parallel to the store's list, so each insertion, removal and swap must be made in both.
 */
#include "settingsdlg/paper_size_editor.h"

#include <cmath>

#include "settings/settings_text.h"
#include "settingsdlg/field_values.h"

// The limits are kept in millimetres; unit 1 is inches.
double PaperMinWidth(int unit) { return unit == 1 ? PAPER_MIN_WIDTH_MM / 25.4 : PAPER_MIN_WIDTH_MM; }
double PaperMaxWidth(int unit) { return unit == 1 ? PAPER_MAX_WIDTH_MM / 25.4 : PAPER_MAX_WIDTH_MM; }
double PaperMinHeight(int unit) { return unit == 1 ? PAPER_MIN_HEIGHT_MM / 25.4 : PAPER_MIN_HEIGHT_MM; }
double PaperMaxHeight(int unit) { return unit == 1 ? PAPER_MAX_HEIGHT_MM / 25.4 : PAPER_MAX_HEIGHT_MM; }

std::string PaperSizeText(double value, int unit) {
  // The decimals match the steps of StepSize: 0.01 inch or 0.1 mm.
  return FormatFixed(value, unit == 1 ? 2 : 1);
}

QRectF PaperPreviewRect(double side, double width, double height) {
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (w <= 0 || h <= 0) return QRectF();
  double pw, ph;
  // The longer side takes 60% of the square and the other follows in proportion: 210 x 297 in a
  // side of 100 gives about 42.4 x 60, centred.
  if (w < h) {
    ph = side * 0.6;
    pw = static_cast<double>(w) / h * side * 0.6;
  } else {
    pw = side * 0.6;
    ph = static_cast<double>(h) / w * side * 0.6;
  }
  return QRectF((side - pw) / 2, (side - ph) / 2, pw, ph);
}

PaperSizeEditor::PaperSizeEditor(CPaperSizeManager* store, const std::string& selectText, bool forJob,
                                 PaperRenameList* renames)
    : store_(store), forJob_(forJob), renames_(renames) {
  int select = -1;
  for (PaperSizeInfo* p : store_->PaperList) {
    texts_.push_back(p->DisplayText);
    // The first entry with the wanted text wins; without a match the first entry of the list is
    // shown.
    if (select < 0 && p->DisplayText == selectText) select = Count() - 1;
  }
  if (select < 0 && Count() > 0) select = 0;
  if (select >= 0) Show(select);
}

bool PaperSizeEditor::IsFixed(int index) const {
  return store_->PaperList[index]->Type == PAPER_TYPE_BUILTIN;
}

void PaperSizeEditor::Show(int index) {
  current_ = index;
  working_ = *store_->PaperList[index];
  lastName_ = working_.Name;
}

bool PaperSizeEditor::Commit(const std::string& name, std::string* message) {
  // No selection or a built-in entry has nothing to save and counts as success, so the user can
  // move on from it.
  if (current_ < 0 || IsFixed(current_)) return true;
  if (name.empty()) {
    *message = SettingsText("登録名を入力してください。");
    return false;
  }
  // Both checks come before the first write, so a refusal leaves the stored entry untouched.
  for (int i = 0; i < Count(); ++i)
    if (i != current_ && store_->PaperList[i]->Name == name) {
      *message = name + SettingsText(" は既に登録されています。");
      return false;
    }
  PaperSizeInfo* entry = store_->PaperList[current_];
  const std::string previous = entry->Name;
  entry->Name = name;
  entry->Modified = 1;
  if (entry->Type == PAPER_TYPE_NEW) entry->Type = PAPER_TYPE_USER;
  entry->Unit = working_.Unit;
  entry->Width = working_.Width;
  entry->Height = working_.Height;
  entry->DisplayText = CPaperSizeManager::GetDisplayText(*entry);
  // An entry without a previous name is being named for the first time, which is no rename.
  if (forJob_ && renames_ != nullptr && renames_->count != nullptr && !previous.empty() && previous != name) {
    int& count = *renames_->count;
    bool chained = false;
    for (int i = 0; i < count; ++i)
      if (renames_->newNames[i] == previous) {
        // Renames in a row are joined: A to B and then B to C leaves the single pair A to C, so
        // the old name leads straight to the latest one.
        renames_->newNames[i] = name;
        chained = true;
        break;
      }
    if (!chained && count < renames_->capacity) {
      renames_->oldNames[count] = previous;
      renames_->newNames[count] = name;
      ++count;
    }
  }
  working_ = *entry;
  texts_[current_] = entry->DisplayText;
  return true;
}

bool PaperSizeEditor::Select(int index, const std::string& nameField, std::string* message) {
  if (index < 0 || index >= Count()) return false;
  if (index == current_) return true;
  // The commit must precede Show, which overwrites the working copy.
  if (!Commit(nameField, message)) return false;
  Show(index);
  return true;
}

bool PaperSizeEditor::New(const std::string& nameField, std::string* message) {
  if (Count() >= kPaperListMax) {
    *message = SettingsText("登録件数が一杯です。");
    return false;
  }
  if (!Commit(nameField, message)) return false;
  auto* entry = new PaperSizeInfo();
  entry->Unit = 0;
  entry->Width = 297;
  entry->Height = 420;
  entry->Type = PAPER_TYPE_NEW;
  entry->Modified = 1;
  entry->Added = 1;
  store_->PaperList.push_back(entry);
  // The item has no text until RefreshItemText or Commit supplies one.
  texts_.push_back("");
  Show(Count() - 1);
  return true;
}

void PaperSizeEditor::Delete() {
  if (current_ < 0 || IsFixed(current_)) return;
  // The entry is handed to the removed list, not freed. Uncommitted edits to it are dropped.
  store_->RemovedList.push_back(store_->PaperList[current_]);
  store_->PaperList.erase(store_->PaperList.begin() + current_);
  texts_.erase(texts_.begin() + current_);
  // The following entry moves into the freed position and is shown; after deleting the last of
  // five, index 3 is shown. An emptied list leaves no current entry.
  const int next = current_ < Count() ? current_ : Count() - 1;
  current_ = -1;
  if (next >= 0) Show(next);
}

bool PaperSizeEditor::Move(int delta, const std::string& nameField, std::string* message) {
  const int other = current_ + delta;
  if (current_ < 0 || other < 0 || other >= Count()) return false;
  // Committing first writes to the entry while current_ still points at it. Built-in entries can
  // be moved too.
  if (!Commit(nameField, message)) return false;
  std::swap(store_->PaperList[current_], store_->PaperList[other]);
  std::swap(texts_[current_], texts_[other]);
  current_ = other;
  return true;
}

bool PaperSizeEditor::MoveUp(const std::string& nameField, std::string* message) {
  return Move(-1, nameField, message);
}

bool PaperSizeEditor::MoveDown(const std::string& nameField, std::string* message) {
  return Move(1, nameField, message);
}

std::string PaperSizeEditor::NameChanged(const std::string& text) {
  // A text starting with a space is refused by giving back the last accepted one.
  if (!text.empty() && text[0] == ' ') return lastName_;
  lastName_ = text;
  return text;
}

void PaperSizeEditor::ChangeUnit(int unit) {
  if (unit == working_.Unit || (unit != 0 && unit != 1)) return;
  const double factor = unit == 1 ? 1 / 25.4 : 25.4;
  // Values are converted without rounding to the display decimals, then held within the new unit's
  // limits.
  working_.Width = ClampDouble(working_.Width * factor, PaperMinWidth(unit), PaperMaxWidth(unit));
  working_.Height = ClampDouble(working_.Height * factor, PaperMinHeight(unit), PaperMaxHeight(unit));
  working_.Unit = unit;
}

std::string PaperSizeEditor::SizeTyped(bool height, const std::string& text) {
  std::string kept;
  // Signs and letters are dropped: "12a.5" becomes "12.5". The returned text is not clamped, only
  // the working size is, so a half-typed number can stay in the field.
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '.') kept += c;
  const int unit = working_.Unit;
  const double value = ReadDecimalFraction(kept);
  if (height)
    working_.Height = ClampDouble(value, PaperMinHeight(unit), PaperMaxHeight(unit));
  else
    working_.Width = ClampDouble(value, PaperMinWidth(unit), PaperMaxWidth(unit));
  return kept;
}

void PaperSizeEditor::StepSize(bool height, int delta) {
  const int unit = working_.Unit;
  double& v = height ? working_.Height : working_.Width;
  const double scale = unit == 1 ? 100 : 10, half = unit == 1 ? 0.005 : 0.05;
  // Adding half a step before truncating rounds to the grid: 210.04 mm with delta 1 gives 2100 +
  // 1, so 210.1. It also absorbs small binary errors in values such as 8.27.
  const double stepped = (delta + std::trunc((v + half) * scale)) / scale;
  v = height ? ClampDouble(stepped, PaperMinHeight(unit), PaperMaxHeight(unit))
             : ClampDouble(stepped, PaperMinWidth(unit), PaperMaxWidth(unit));
}

void PaperSizeEditor::RefreshItemText(const std::string& nameField) {
  if (nameField.empty() || current_ < 0 || IsFixed(current_)) return;
  // A copy takes the typed name, so the list shows it before anything is committed.
  PaperSizeInfo shown = working_;
  shown.Name = nameField;
  texts_[current_] = CPaperSizeManager::GetDisplayText(shown);
}
