// rk5scannersim: the simulated scanner as a program. It listens on a socket
// in the private runtime folder, where the transport finds it when the
// settings name the same socket file.
//
//   rk5scannersim --socket <file name> [--keep-parent] [--sheets <png>...]
//                 [--sheet <front png> <back png>]...
//   rk5scannersim --socket <file name> --control <command> [<field>...]
//
// --sheets puts one-sided sheets into the feeder, --sheet one two-sided
// sheet; more can be added while it runs. With --keep-parent the simulator
// ends when the process that started it ends. SIGTERM and SIGINT stop it;
// the socket file is removed.
//
// The calibration sensor and its faults:
//   --calib-sensor <gain lo> <gain hi> <offset lo> <offset hi>
//   --calib-nak-at <n>        the n-th calibration command is refused (NAK)
//   --calib-silent-after <n>  no answer after n calibration commands
//
// --control sends one control command to a running simulator and prints
// its answer: sheet <front> [<back>], button, cover open|closed,
// fault jam|toolong|pulledout|cover|timeout|short, sheets, log, clearlog.
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/qd_io_link.h"
#include "device/qd_io_settings.h"
#include "platform/folders.h"
#include "sim/sim_control.h"
#include "sim/sim_server.h"

namespace {
SimServer* g_server = nullptr;
void OnSignal(int) {
  if (g_server) g_server->Stop();
}

int Usage() {
  std::fprintf(stderr,
               "usage: rk5scannersim --socket <file name> [--keep-parent] [--sheets <png>...] "
               "[--sheet <front png> <back png>]...\n"
               "                     [--calib-sensor <gain lo> <gain hi> <offset lo> <offset hi>]\n"
               "                     [--calib-nak-at <n>] [--calib-silent-after <n>]\n"
               "       rk5scannersim --socket <file name> --control <command> [<field>...]\n"
               "commands: sheet <front> [<back>], button, cover open|closed,\n"
               "          fault jam|toolong|pulledout|cover|timeout|short, sheets, log, clearlog\n");
  return 2;
}

// Sends one control frame and prints the answer; 0 for "ok".
int SendControl(const std::string& path, const std::string& frame) {
  int err = 0;
  std::unique_ptr<QdIoLink> link = QdIo_OpenSocketLink(path, &err);
  if (!link) {
    std::fprintf(stderr, "rk5scannersim: no simulator on %s (%s)\n", path.c_str(), std::strerror(err));
    return 1;
  }
  size_t done = 0;
  if (link->Write(frame.data(), frame.size(), 5000, &done, &err) != QdIoResult::Ok) {
    std::fprintf(stderr, "rk5scannersim: the command could not be sent\n");
    return 1;
  }
  std::vector<char> answer(1 << 20);
  if (link->Read(answer.data(), answer.size(), 30000, &done, &err) != QdIoResult::Ok) {
    std::fprintf(stderr, "rk5scannersim: no answer\n");
    return 1;
  }
  std::string text(answer.data(), done);
  std::printf("%s\n", text.c_str());
  link->Close(&err);
  return text.compare(0, 2, "ok") == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name;
  bool watchParent = false;
  std::vector<SimSheet> sheets;
  std::string control;
  double gainLo = -1, gainHi = -1;
  int offLo = 0, offHi = 0, nakAt = 0, silentAfter = 0;
  // A whole decimal number in [lo, hi].
  auto number = [](const char* text, double lo, double hi, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    std::string error;
    double v[4];
    if (std::strcmp(argv[i], "--calib-sensor") == 0 && i + 4 < argc) {
      if (!number(argv[i + 1], 0, 4, &v[0]) || !number(argv[i + 2], v[0], 4, &v[1]) ||
          !number(argv[i + 3], 0, 255, &v[2]) || !number(argv[i + 4], v[2], 255, &v[3]))
        return Usage();
      gainLo = v[0], gainHi = v[1], offLo = static_cast<int>(v[2]), offHi = static_cast<int>(v[3]);
      i += 4;
    } else if ((std::strcmp(argv[i], "--calib-nak-at") == 0 || std::strcmp(argv[i], "--calib-silent-after") == 0) &&
               i + 1 < argc) {
      if (!number(argv[i + 1], 1, 1e9, &v[0])) return Usage();
      (argv[i][8] == 'n' ? nakAt : silentAfter) = static_cast<int>(v[0]);
      ++i;
    } else if (std::strcmp(argv[i], "--socket") == 0 && i + 1 < argc) {
      name = argv[++i];
    } else if (std::strcmp(argv[i], "--keep-parent") == 0) {
      watchParent = true;
    } else if (std::strcmp(argv[i], "--sheets") == 0) {
      for (; i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0; ++i) {
        SimSheet sheet;
        if (!SimMakeSheet(argv[i + 1], "", &sheet, &error)) {
          std::fprintf(stderr, "rk5scannersim: %s\n", error.c_str());
          return 1;
        }
        sheets.push_back(std::move(sheet));
      }
    } else if (std::strcmp(argv[i], "--sheet") == 0 && i + 2 < argc) {
      SimSheet sheet;
      if (!SimMakeSheet(argv[i + 1], argv[i + 2], &sheet, &error)) {
        std::fprintf(stderr, "rk5scannersim: %s\n", error.c_str());
        return 1;
      }
      sheets.push_back(std::move(sheet));
      i += 2;
    } else if (std::strcmp(argv[i], "--control") == 0 && i + 1 < argc) {
      control = kSimControlPrefix;
      control += argv[++i];
      for (; i + 1 < argc; ++i) control += std::string("\n") + argv[i + 1];
    } else {
      return Usage();
    }
  }
  QdIoSettings settings;
  settings.simulatorSocket = name;
  QdCommIo_SetSettings(settings);
  if (platform::GetRuntimeFolder().empty()) {
    std::fprintf(stderr, "rk5scannersim: the private runtime folder is unsafe (not a folder of this user alone)\n");
    return 1;
  }
  std::string path = QdCommIo_SimulatorSocketPath();
  if (path.empty()) {
    std::fprintf(stderr, "rk5scannersim: the socket must be a plain file name in the runtime folder\n");
    return 2;
  }
  if (!control.empty()) return SendControl(path, control);
  auto device = std::make_shared<SimDevice>();
  device->WithScanner([&](SimScanner& s) {
    for (SimSheet& sheet : sheets) s.AddSheet(std::move(sheet));
    if (gainLo >= 0) s.calibration.SetSensor(gainLo, gainHi, offLo, offHi);
    s.calibration.nakAt = nakAt;
    s.calibration.silentAfter = silentAfter;
  });
  SimServer server(device);
  if (!server.Listen(path)) {
    std::fprintf(stderr, "rk5scannersim: cannot listen on %s\n", path.c_str());
    return 1;
  }
  g_server = &server;
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  server.Run(watchParent);
  g_server = nullptr;
  return 0;
}
