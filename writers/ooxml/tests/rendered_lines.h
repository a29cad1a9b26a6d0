// What LibreOffice draws of an Office package: the package printed as a
// PDF by one headless run (several packages at once, so that a test pays
// for one start), and the words of a printed page with where they stand
// and whether they show whole (rendered_words.py), gathered into lines;
// or its characters one by one (MuPDF's structured text), where the words
// of neighbouring table cells run together.
#pragma once
#include <algorithm>
#include <regex>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace zqtest {

// Prints each package as a PDF of the same name into `folder`, with a
// LibreOffice profile of its own there; "" or LibreOffice's complaint.
inline std::string PrintWithLibreOffice(const std::vector<std::string>& packages, const std::string& folder) {
  std::vector<std::string> argv = {"/usr/bin/soffice", "--headless",
                                   "-env:UserInstallation=file://" + folder + "/profile", "--convert-to", "pdf",
                                   "--outdir", folder};
  argv.insert(argv.end(), packages.begin(), packages.end());
  const ToolResult r = RunTool(argv);
  return r.status == 0 ? "" : "soffice failed: " + r.output;
}

struct RenderedWord {
  std::string text;
  double left = 0, top = 0, right = 0, bottom = 0;  // points from the page's top left
  bool whole = false;                               // ink in both halves of its box
  double inkTop = 0, inkBottom = 0;                 // points: the ink inside its box, when asked for
};

inline std::vector<RenderedWord> RenderedWords(const std::string& pdf, int page, bool ink = false) {
  std::vector<std::string> argv = {"/usr/bin/python3",
                                   std::string(std::getenv("TYR_SOURCE_DIR")) + "/writers/ooxml/tests/rendered_words.py",
                                   pdf, std::to_string(page)};
  if (ink) argv.push_back("ink");
  const ToolResult r = RunTool(argv);
  std::vector<RenderedWord> words;
  std::istringstream in(r.output);
  RenderedWord w;
  std::string state;
  while (in >> w.text >> w.left >> w.top >> w.right >> w.bottom >> state) {
    if (ink && !(in >> w.inkTop >> w.inkBottom)) break;
    w.whole = state == "whole";
    words.push_back(w);
  }
  return words;
}

// The text printed in the area from (left, top) points, `reach` along and
// `depth` down, line by line (words whose tops lie within a point of each
// other), each line in order along it, lines joined by "|": a heading
// that keeps to one line reads as itself, one that broke as "第1|章".
inline std::string LinesIn(const std::vector<RenderedWord>& words, double left, double top, double reach,
                           double depth) {
  std::vector<const RenderedWord*> in;
  for (const RenderedWord& w : words)
    if (w.left > left - 3 && w.left < left + reach && w.top > top - 3 && w.top < top + depth) in.push_back(&w);
  std::sort(in.begin(), in.end(), [](const RenderedWord* a, const RenderedWord* b) { return a->top < b->top; });
  std::string text;
  for (size_t first = 0; first < in.size();) {
    size_t end = first + 1;
    while (end < in.size() && in[end]->top <= in[first]->top + 1) ++end;
    std::sort(in.begin() + first, in.begin() + end,
              [](const RenderedWord* a, const RenderedWord* b) { return a->left < b->left; });
    if (first > 0) text += "|";
    for (size_t i = first; i < end; ++i) text += in[i]->text;
    first = end;
  }
  return text;
}

struct RenderedChar {
  std::string text;          // UTF-8
  double middle = 0, baseline = 0;  // points from the page's top left
};

// The characters of a printed page as MuPDF reads them: each with the
// middle of its advance and its baseline.
inline std::vector<RenderedChar> RenderedChars(const std::string& pdf, int page) {
  const ToolResult r = RunTool({"mutool", "draw", "-F", "stext", "-o", "-", pdf, std::to_string(page)});
  const std::regex character("<char quad=\"([-\\d.]+) [-\\d.]+ ([-\\d.]+) [^\"]*\" x=\"[-\\d.]+\" y=\"([-\\d.]+)\"[^>]* c=\"([^\"]*)\"");
  std::vector<RenderedChar> chars;
  for (auto m = std::sregex_iterator(r.output.begin(), r.output.end(), character); m != std::sregex_iterator(); ++m) {
    std::string c = (*m)[4];
    if (c.rfind("&#x", 0) == 0) {
      const char32_t code = static_cast<char32_t>(std::stoul(c.substr(3), nullptr, 16));
      std::string utf8;
      if (code < 0x80) {
        utf8 = char(code);
      } else if (code < 0x800) {
        utf8 = {char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
      } else if (code < 0x10000) {
        utf8 = {char(0xE0 | (code >> 12)), char(0x80 | ((code >> 6) & 0x3F)), char(0x80 | (code & 0x3F))};
      } else {
        utf8 = {char(0xF0 | (code >> 18)), char(0x80 | ((code >> 12) & 0x3F)), char(0x80 | ((code >> 6) & 0x3F)),
                char(0x80 | (code & 0x3F))};
      }
      c = utf8;
    } else if (c == "&amp;") {
      c = "&";
    } else if (c == "&lt;") {
      c = "<";
    } else if (c == "&gt;") {
      c = ">";
    } else if (c == "&quot;") {
      c = "\"";
    } else if (c == "&apos;") {
      c = "'";
    }
    if (c == " ") continue;
    chars.push_back({c, (std::stod((*m)[1]) + std::stod((*m)[2])) / 2, std::stod((*m)[3])});
  }
  return chars;
}

// The characters printed in the area from (left, top) points, `width`
// along and `height` down (by the middles and baselines), line by line
// (baselines within a point of each other), lines joined by "|".
inline std::string CharLinesIn(const std::vector<RenderedChar>& chars, double left, double top, double width,
                               double height) {
  std::vector<const RenderedChar*> in;
  for (const RenderedChar& c : chars)
    if (c.middle >= left && c.middle < left + width && c.baseline > top && c.baseline <= top + height) in.push_back(&c);
  std::sort(in.begin(), in.end(), [](const RenderedChar* a, const RenderedChar* b) {
    return a->baseline < b->baseline - 1 || (a->baseline <= b->baseline + 1 && a->middle < b->middle);
  });
  std::string text;
  for (size_t i = 0; i < in.size(); ++i) {
    if (i > 0 && in[i]->baseline > in[i - 1]->baseline + 1) text += "|";
    text += in[i]->text;
  }
  return text;
}

}  // namespace zqtest
