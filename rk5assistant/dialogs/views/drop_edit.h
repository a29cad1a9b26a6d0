// A drop zone that takes one dropped file or folder and hands its path
// (UTF-8) to its owner. Drops of several items, or of anything that is not
// a local file, are ignored.
#pragma once
#include <QLabel>
#include <functional>
#include <string>

class QMimeData;

// The path of the one local file the data carries; empty otherwise.
QString DroppedPath(const QMimeData* data);

class CDropEdit : public QLabel {
 public:
  explicit CDropEdit(const QString& text, QWidget* parent = nullptr);

  // Called with the dropped path.
  std::function<void(const std::string&)> OnDropPath;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};
