// The paper-size editor's logic over the settings dialog's paper-size
// store: the list in store order with its item texts, the selected entry's
// working copy (unit and size follow the fields as they are edited), the
// commit that checks and takes a name, new entries, deletion and order,
// the size fields' typing, stepping and unit conversion within the unit's
// limits, and the rename table of the caller. Built-in and standard entries
// (Type 0) can be selected but not changed.
#pragma once
#include <QRectF>
#include <cerrno>
#include <string>
#include <vector>

#include "settings/paper_size.h"

// The caller's rename table: pairs of old and new paper names.
struct PaperRenameList {
  std::string* oldNames = nullptr;
  std::string* newNames = nullptr;
  int* count = nullptr;
  int capacity = 0;
};

inline constexpr int kPaperListMax = 40;

// Size limits of a unit (0 mm, 1 inch).
double PaperMinWidth(int unit);
double PaperMaxWidth(int unit);
double PaperMinHeight(int unit);
double PaperMaxHeight(int unit);
// A size as its field shows it: "%.1lf" in mm, "%.2lf" in inch.
std::string PaperSizeText(double value, int unit);
// The white page inside the preview square of the given side.
QRectF PaperPreviewRect(double side, double width, double height);

class PaperSizeEditor {
 public:
  // Selects the entry whose display text is selectText, else the first.
  PaperSizeEditor(CPaperSizeManager* store, const std::string& selectText, bool forJob,
                  PaperRenameList* renames);

  int Count() const { return static_cast<int>(texts_.size()); }
  int Current() const { return current_; }
  const std::string& ItemText(int index) const { return texts_[index]; }
  bool IsFixed(int index) const;  // built-in or standard (Type 0)
  bool CurrentEditable() const { return current_ >= 0 && !IsFixed(current_); }
  const PaperSizeInfo& Working() const { return working_; }
  PaperSizeInfo* Entry(int index) const { return store_->PaperList[index]; }

  // The commit of the selected entry with the name field and unit choice:
  // true, or false with the message to show (the selection stays).
  bool Commit(const std::string& nameField, std::string* message);
  // Moves the selection (after a commit of the current entry).
  bool Select(int index, const std::string& nameField, std::string* message);
  // A new entry at the end, selected: false with a message when the list
  // is full or the current entry cannot be committed.
  bool New(const std::string& nameField, std::string* message);
  // Deletes the selected entry (into the store's removed list).
  void Delete();
  // Swaps the selected entry with its neighbour; false at the end.
  bool MoveUp(const std::string& nameField, std::string* message);
  bool MoveDown(const std::string& nameField, std::string* message);

  // The name field changed: the text it keeps (a leading blank puts back
  // the last accepted text).
  std::string NameChanged(const std::string& text);
  // The unit list's choice: converts the working size.
  void ChangeUnit(int unit);
  // A size field's typed text: the text without what is not a digit or a
  // point; the working size takes the value within the limits.
  std::string SizeTyped(bool height, const std::string& text);
  // One step of a size field's arrows (0.1 mm or 0.01 inch).
  void StepSize(bool height, int delta);
  // The list item's text with the fields' values (the entry is unchanged).
  void RefreshItemText(const std::string& nameField);

  // OK and Cancel of the dialog. Save: 0, or the error that kept the file
  // from taking the list (the store keeps the changes: OK again, or Cancel).
  int Save() { return store_->Save(0) ? 0 : errno != 0 ? errno : EIO; }
  void Cancel() { store_->Cancel(); }
  const std::string& FileName() const { return store_->FileName; }

 private:
  bool Move(int delta, const std::string& nameField, std::string* message);
  void Show(int index);

  CPaperSizeManager* store_;
  bool forJob_;
  PaperRenameList* renames_;
  std::vector<std::string> texts_;
  int current_ = -1;
  PaperSizeInfo working_;
  std::string lastName_;
};
