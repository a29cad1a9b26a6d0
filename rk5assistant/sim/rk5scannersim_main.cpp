// rk5scannersim: the simulated scanner as a program. It listens on a socket
// in the private runtime folder, where the transport finds it when the
// settings name the same socket file.
//
//   rk5scannersim --socket <file name> [--keep-parent]
//
// With --keep-parent the simulator ends when the process that started it
// ends. SIGTERM and SIGINT stop it; the socket file is removed.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/qd_io_settings.h"
#include "platform/folders.h"
#include "sim/sim_server.h"

namespace {
SimServer* g_server = nullptr;
void OnSignal(int) {
  if (g_server) g_server->Stop();
}
}  // namespace

int main(int argc, char** argv) {
  std::string name;
  bool watchParent = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--socket") == 0 && i + 1 < argc) {
      name = argv[++i];
    } else if (std::strcmp(argv[i], "--keep-parent") == 0) {
      watchParent = true;
    } else {
      std::fprintf(stderr, "usage: rk5scannersim --socket <file name> [--keep-parent]\n");
      return 2;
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
  SimServer server(std::make_shared<SimDevice>());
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
