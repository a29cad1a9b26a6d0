// The tesseract command as the reading benchmarks' peer: run on one thread
// (OMP_THREAD_LIMIT=1), its progress lines dropped, its text read back; and
// a reading without white space, as Tesseract spaces Japanese text.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Runs `tesseract IMAGE OUTBASE -l LANG --psm PSM`; the UTF-8 text it wrote.
inline bool RunTesseract(const std::string& image, const std::string& lang, const std::string& psm,
                         const std::string& outBase, std::string* text) {
  std::vector<std::string> args = {"tesseract", image, outBase, "-l", lang, "--psm", psm};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"OMP_THREAD_LIMIT=1"};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("OMP_THREAD_LIMIT=", 0) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::ifstream in(outBase + ".txt", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

inline std::u16string WithoutSpace(const std::u16string& s) {
  std::u16string out;
  for (char16_t c : s)
    if (c != u' ' && c != u'\u3000' && c != u'\n' && c != u'\r' && c != u'\t' && c != u'\f') out += c;
  return out;
}

}  // namespace bench
