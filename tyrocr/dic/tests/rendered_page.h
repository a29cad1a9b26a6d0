// Pages of Japanese text set by ImageMagick for the reading tests and the
// page benchmark: lines one under the other or in columns from right to
// left, optionally on an A4 sheet, a ruled table under a few lines, and the
// character error rate of a reading. At 300 dpi, 1-bit BMP files.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"

extern char** environ;

namespace renderedpage {

inline std::u16string Utf16(const std::string& s) { return platform::Utf8ToUtf16(s); }
inline std::string Utf8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

// Runs a program with its arguments (looked up in PATH, no shell); true
// when it exits with 0.
inline bool RunTool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The sheet sides of A4 at 300 dpi.
constexpr int kA4Width = 2480;
constexpr int kA4Height = 3508;

inline std::vector<std::string> CommonArgs(const std::string& face, const std::string& points) {
  return {"convert", "-density", "300", "-units", "PixelsPerInch", "-font", face, "-pointsize", points};
}

// The end of a page command: a white border, optionally the A4 sheet (the
// text at its top left), one bit per pixel.
inline void Finish(std::vector<std::string>& a, bool a4, const std::string& out) {
  for (const char* s : {"-bordercolor", "white", "-border", "100"}) a.push_back(s);
  if (a4)
    for (const char* s : {"-background", "white", "-gravity", "northwest", "-extent", "2480x3508"}) a.push_back(s);
  a.push_back("-monochrome");
  a.push_back("BMP3:" + out);
}

// The vertical forms of the comma, the full stop and the brackets.
inline constexpr std::pair<char16_t, char16_t> kVerticalForms[] = {
    {u'、', u'\uFE11'}, {u'。', u'\uFE12'}, {u'（', u'\uFE35'}, {u'）', u'\uFE36'}, {u'「', u'\uFE41'}, {u'」', u'\uFE42'}};

// Sets the lines in the face at the size (points) into a 1-bit BMP: one line
// under the other, or in columns from right to left with the vertical forms
// of the comma, full stop and brackets (with `uprightMarks` their horizontal forms,
// set upright in the column as some typesetters do). Slanted horizontal
// lines lean by a third of their height, like italics.
inline bool SetPage(const std::string& dir, const std::string& face, const std::string& points, bool vertical,
                    const std::vector<std::string>& lines, const std::string& out, bool a4 = false,
                    bool slanted = false, bool uprightMarks = false) {
  if (!vertical) {
    // ImageMagick sets at most ten lines in one label; longer pages are
    // blocks of ten set one under the other.
    constexpr size_t kBlock = 10;
    std::vector<std::string> join = {"convert", "-background", "white"};
    for (size_t first = 0; first < lines.size(); first += kBlock) {
      std::string text;
      for (size_t i = first; i < lines.size() && i < first + kBlock; ++i) text += (text.empty() ? "" : "\n") + lines[i];
      std::vector<std::string> a = CommonArgs(face, points);
      for (const char* s : {"-interline-spacing", "20"}) a.push_back(s);
      a.push_back("label:" + text);
      if (slanted)
        for (const char* s : {"-background", "white", "-shear", "19x0"}) a.push_back(s);
      if (lines.size() <= kBlock) {
        Finish(a, a4, out);
        return RunTool(a);
      }
      const std::string file = dir + "/b" + std::to_string(first / kBlock) + ".pbm";
      a.push_back("-monochrome");
      a.push_back(file);
      if (!RunTool(a)) return false;
      join.push_back(file);
    }
    for (const char* s : {"-gravity", "west", "-append"}) join.push_back(s);
    Finish(join, a4, out);
    return RunTool(join);
  }
  std::vector<std::string> join = {"convert", "-background", "white"};
  std::vector<std::string> columns;
  int n = 0;
  for (const std::string& line : lines) {
    std::string column;
    for (char16_t c : Utf16(line)) {
      char16_t v = c;
      if (!uprightMarks)
        for (const auto& [h, form] : kVerticalForms)
          if (c == h) v = form;
      column += (column.empty() ? "" : "\n") + Utf8(std::u16string(1, v));
    }
    const std::string file = dir + "/c" + std::to_string(n++) + ".pbm";
    std::vector<std::string> a = CommonArgs(face, points);
    for (const char* s : {"-gravity", "center", "-interline-spacing", "-12"}) a.push_back(s);
    a.push_back("label:" + column);
    a.push_back("-monochrome");
    a.push_back(file);
    if (!RunTool(a)) return false;
    columns.insert(columns.begin(), file);
  }
  for (const std::string& c : columns) {
    join.push_back(c);
    for (const char* s : {"-size", "25x1", "xc:white"}) join.push_back(s);
  }
  for (const char* s : {"-gravity", "north", "+append"}) join.push_back(s);
  Finish(join, a4, out);
  return RunTool(join);
}

// A few lines of text and under them a ruled table of cells (rows of
// texts), each cell's text at its left, into a 1-bit BMP.
inline bool SetTablePage(const std::string& dir, const std::string& face, const std::string& points,
                         const std::vector<std::string>& lines, const std::vector<std::vector<std::string>>& cells,
                         const std::string& out) {
  const std::string text = dir + "/text.pbm";
  if (!SetPage(dir, face, points, false, lines, text)) return false;
  constexpr int kCellWidth = 420, kCellHeight = 110, kRule = 4;
  const int columns = cells.empty() ? 0 : static_cast<int>(cells[0].size());
  const int width = columns * kCellWidth + kRule, height = static_cast<int>(cells.size()) * kCellHeight + kRule;
  std::vector<std::string> a = CommonArgs(face, points);
  a.insert(a.begin() + 1, {"-size", std::to_string(width) + "x" + std::to_string(height), "xc:white"});
  for (const char* s : {"-fill", "black", "-stroke", "none"}) a.push_back(s);
  for (size_t r = 0; r <= cells.size(); ++r) {
    const int y = static_cast<int>(r) * kCellHeight;
    a.push_back("-draw");
    a.push_back("rectangle 0," + std::to_string(y) + " " + std::to_string(width - 1) + "," +
                std::to_string(y + kRule - 1));
  }
  for (int c = 0; c <= columns; ++c) {
    const int x = c * kCellWidth;
    a.push_back("-draw");
    a.push_back("rectangle " + std::to_string(x) + ",0 " + std::to_string(x + kRule - 1) + "," +
                std::to_string(height - 1));
  }
  for (size_t r = 0; r < cells.size(); ++r)
    for (int c = 0; c < columns; ++c) {
      a.push_back("-annotate");
      a.push_back("+" + std::to_string(c * kCellWidth + 30) + "+" + std::to_string(r * kCellHeight + 75));
      a.push_back(cells[r][c]);
    }
  a.push_back(dir + "/table.pbm");
  if (!RunTool(a)) return false;
  std::vector<std::string> join = {"convert", "-background", "white", text, "-size", "1x80", "xc:white",
                                   dir + "/table.pbm", "-gravity", "west", "-append"};
  Finish(join, false, out);
  return RunTool(join);
}

// Plain Japanese prose: kanji, hiragana, katakana, the comma and the full stop.
inline const char* const kProse[] = {
    "文字認識の技術は、紙の書類を電子化するために広く使われている。",
    "画像から行と段落を見つけ、読む順序を決めてから一文字ずつ読む。",
    "本日の会議では、新しい製品の計画について説明があった。",
    "来年の四月までに試作品を完成させ、工場での生産を始める予定である。",
    "参加者からは多くの意見が出され、次回までに資料をまとめることになった。",
    "全国の販売店で取り扱うほか、インターネットでも注文を受け付ける。",
    "詳しい内容は後日、担当者から書面で送付されることになっている。",
    "天気の良い日には、駅前の公園で子供たちが元気に遊んでいる。",
    "図書館では新しい本の貸し出しが始まり、多くの人が訪れた。",
    "環境を守るために、地域の住民が協力して川の清掃を行った。",
};

// Lines of perLine characters (the last one shorter), the sentences one
// after another.
inline std::vector<std::string> ProseLines(int lines, int perLine) {
  std::u16string all;
  while (static_cast<int>(all.size()) < lines * perLine)
    for (const char* sentence : kProse) all += Utf16(sentence);
  std::vector<std::string> out;
  for (int i = 0; i < lines; ++i) out.push_back(Utf8(all.substr(static_cast<size_t>(i) * perLine, perLine)));
  return out;
}

// The text of lines as one string, line ends left out.
inline std::u16string Joined(const std::vector<std::string>& lines) {
  std::u16string s;
  for (const std::string& line : lines) s += Utf16(line);
  return s;
}

inline int EditDistance(const std::u16string& a, const std::u16string& b) {
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// Kana, kanji, Japanese punctuation and full-width forms.
inline bool IsJapanese(char16_t c) {
  return (c >= 0x3001 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF01 && c <= 0xFFEF);
}

// A space (ASCII or ideographic) next to a Japanese character: Japanese
// text has none. The position, or npos.
inline size_t SpaceInJapanese(const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u' ' && s[i] != u'\u3000') continue;
    if ((i > 0 && IsJapanese(s[i - 1])) || (i + 1 < s.size() && IsJapanese(s[i + 1]))) return i;
  }
  return std::u16string::npos;
}

}  // namespace renderedpage
